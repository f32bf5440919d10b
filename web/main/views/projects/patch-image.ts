// The mission patch: an image file scaled into at most 256 px a side and
// stored as a data URL of at most 64 KB (unbounded data URLs would fill the
// local stores). Anything else is refused with a plain reason.
export const PATCH_MAX_SIDE = 256;
export const PATCH_MAX_BYTES = 64 * 1024;

export const MSG_PATCH_NOT_IMAGE = "The mission patch must be an image file.";
export const MSG_PATCH_UNREADABLE = "This image could not be read. Choose another image file.";
export const MSG_PATCH_TOO_LARGE = "This image stays above 64 KB even at 256 px a side. Choose a simpler image.";

export function fitWithin(width: number, height: number, max = PATCH_MAX_SIDE): { width: number; height: number } {
  if (!(width > 0) || !(height > 0)) return { width: 0, height: 0 };
  const scale = Math.min(1, max / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

export const dataUrlBytes = (url: string) => url.length;

export type PatchResult = { ok: true; dataUrl: string } | { ok: false; error: string };

// Encodings tried in order until one fits.
const ENCODINGS: Array<[string, number | undefined]> = [
  ["image/png", undefined],
  ["image/webp", 0.85],
  ["image/jpeg", 0.85],
  ["image/jpeg", 0.6],
];

export function pickEncoding(encode: (type: string, quality: number | undefined) => string): PatchResult {
  for (const [type, quality] of ENCODINGS) {
    const url = encode(type, quality);
    if (url.startsWith("data:image/") && dataUrlBytes(url) <= PATCH_MAX_BYTES) return { ok: true, dataUrl: url };
  }
  return { ok: false, error: MSG_PATCH_TOO_LARGE };
}

// Browser side: decode the file, draw it scaled, encode it.
export async function readMissionPatch(file: File): Promise<PatchResult> {
  if (!file.type.startsWith("image/")) return { ok: false, error: MSG_PATCH_NOT_IMAGE };
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(file);
  } catch {
    return { ok: false, error: MSG_PATCH_UNREADABLE };
  }
  const size = fitWithin(bitmap.width, bitmap.height);
  if (size.width === 0) return { ok: false, error: MSG_PATCH_UNREADABLE };
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  const ctx = canvas.getContext("2d");
  if (!ctx) return { ok: false, error: MSG_PATCH_UNREADABLE };
  ctx.drawImage(bitmap, 0, 0, size.width, size.height);
  bitmap.close();
  return pickEncoding((type, quality) => canvas.toDataURL(type, quality));
}
