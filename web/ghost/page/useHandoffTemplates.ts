// The Ghost's hand-off templates: the page's local storage through the
// template store's update protocol, the legacy single template imported.
import { handoffStoreOps, importLegacyHandoffTemplate, type HandoffProfileStore } from "../../modules/vexa-doctor-snapshot/index";
import { useTemplateStore, type TemplateStoreHook } from "../../modules/ghost-surface-state/index";

const OPS = handoffStoreOps(window);

export function useHandoffTemplates(legacyTemplate: string): TemplateStoreHook<HandoffProfileStore> {
  const legacy = legacyTemplate.trim();
  return useTemplateStore(OPS, legacy !== "" ? (s) => importLegacyHandoffTemplate(s, legacy) : null, legacy);
}
