export { EMBLEM_STACK, EMOJI_FAMILY, MONO_STACK, SANS_STACK } from "./font-stacks";
