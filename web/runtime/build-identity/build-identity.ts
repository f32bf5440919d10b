// Which build of the pages is running. The values are written in at build
// time by the identity plugin of the Vite configuration; a build made without
// it (a bare test run) has no identity and sends no build header.
export interface BuildIdentity {
  build_id: string;
  commit: string;
  dirty: boolean;
  source_digest: string;
}

declare const __VEXA_BUILD_IDENTITY__: BuildIdentity | undefined;
declare const __VEXA_BUILD_API_BASE__: string | undefined;

export const BUILD_IDENTITY: BuildIdentity | null = typeof __VEXA_BUILD_IDENTITY__ === "undefined" ? null : Object.freeze({ ...__VEXA_BUILD_IDENTITY__ });

// The optional build-time API base (environment VEXA_BUILD_API_BASE when the
// pages are built); the shipped bundle carries none.
export const BUILD_API_BASE: string | null = typeof __VEXA_BUILD_API_BASE__ === "undefined" ? null : __VEXA_BUILD_API_BASE__;
