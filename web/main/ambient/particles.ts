// The ambient particle field behind the main window: 45 faint drifting
// particles, pairs closer than 150 px joined by a fading line.

export interface Particle {
  x: number;
  y: number;
  vx: number;
  vy: number;
  radius: number;
  color: string;
  opacity: number;
  phase: number;
  pulseSpeed: number;
}

export const PARTICLE_COUNT = 45;
export const LINK_DISTANCE = 150;
const COLORS = ["#818CF8", "#C084FC", "#22D3EE", "#10B981", "#D97706", "#4285F4"];
const WRAP_MARGIN = 10;

export function makeParticles(width: number, height: number, random: () => number = Math.random): Particle[] {
  return Array.from({ length: PARTICLE_COUNT }, () => ({
    x: random() * width,
    y: random() * height,
    vx: (random() * 2 - 1) * 0.15,
    vy: (random() * 2 - 1) * 0.15,
    radius: 1 + random() * 2.5,
    color: COLORS[Math.min(COLORS.length - 1, Math.floor(random() * COLORS.length))],
    opacity: 0.1 + random() * 0.25,
    phase: random() * Math.PI * 2,
    pulseSpeed: 0.005 + random() * 0.015,
  }));
}

// Velocities and pulse speeds are per frame at 60 frames a second: a field
// drawn less often moves each particle that many frames on at once, so its
// drift speed never depends on the frame rate.
export const FRAME_MS = 1000 / 60;

// Moves a particle `frames` frames on (1 by default, fractions allowed); past
// 10 px beyond an edge it comes back at the opposite one.
export function stepParticle(p: Particle, width: number, height: number, frames = 1): void {
  p.x += p.vx * frames;
  p.y += p.vy * frames;
  p.phase += p.pulseSpeed * frames;
  if (p.x < -WRAP_MARGIN) p.x = width + WRAP_MARGIN;
  else if (p.x > width + WRAP_MARGIN) p.x = -WRAP_MARGIN;
  if (p.y < -WRAP_MARGIN) p.y = height + WRAP_MARGIN;
  else if (p.y > height + WRAP_MARGIN) p.y = -WRAP_MARGIN;
}

// The line's alpha for a pair at this distance, 0 when they are too far apart.
export function linkAlpha(distance: number): number {
  return distance < LINK_DISTANCE ? 0.04 * (1 - distance / LINK_DISTANCE) : 0;
}

export function pulsingRadius(p: Particle): number {
  return p.radius * (0.8 + 0.2 * Math.sin(p.phase));
}
