import { describe, expect, it } from "vitest";
import { groundingChips, lanePathChips } from "./answer-chips";
import { tokenDelta } from "./PacketInspector";

describe("answer chips", () => {
  it("lists the grounding the service reported, each only when present", () => {
    expect(
      groundingChips(
        {
          routing_policy_label: "Local Draft -> Cloud Refine",
          final_lane: "local_draft_only",
          partial: true,
          runtime_type: "ollama",
          selected_project: "Atlas",
          project_binding_status: "valid_in_mode",
          control_plane: true,
          context_scope: ["spend"],
          grounding: ["live"],
          telemetry_class: "live_monitored",
          project_memory: { status: "not_indexed", top_sources: [{ source_path: "a.md" }, { title: "B" }, {}, { title: "D" }] },
          local_intelligence_tools: { status: "none", available_tool_count: 0, enabled_tool_count: 2 },
        },
        "local",
      ),
    ).toEqual([
      "LANE · LOCAL DRAFT -> CLOUD REFINE",
      "FINAL · LOCAL DRAFT ONLY",
      "PARTIAL",
      "LOCAL",
      "OLLAMA",
      "PROJECT · ATLAS · VALID IN MODE",
      "CONTROL PLANE",
      "SPEND",
      "LIVE",
      "LIVE MONITORED",
      "PROJECT MEMORY · NOT INDEXED",
      "LOCAL INTELLIGENCE · NONE",
      "READ-ONLY TOOLS · 0/2",
      "SOURCE · A.MD",
      "SOURCE · B",
      "SOURCE · UNKNOWN",
    ]);
    expect(groundingChips({ selected_project: "Atlas", project_binding_status: "no_project_selected" }, "cloud")).toEqual(["CLOUD", "PROJECT · ATLAS"]);
  });

  it("shows each context section once, with its status, in page labels", () => {
    const chips = groundingChips(
      {
        runtime_class: "cloud",
        runtime_type: "cloud",
        control_plane: true,
        context_scope: ["spend", "kill_switches", "page"],
        grounding: [
          "spend: known (stats)",
          "burn: unknown (burn_rate)",
          "kill_switches: known (settings)",
          "page: known (page_context)",
          "page: known (page_context)",
        ],
        telemetry_class: "live_monitored",
      },
      "cloud",
    );
    expect(chips).toEqual(["CLOUD", "CONTROL PLANE", "SPEND · KNOWN", "BURN · UNKNOWN", "KILL SWITCHES · KNOWN", "PAGE · KNOWN", "LIVE MONITORED"]);
    expect(new Set(chips).size).toBe(chips.length);
  });

  it("describes each hop of the lane path and the served model", () => {
    expect(
      lanePathChips({
        provider: "google",
        served_model: "gemini-x-001",
        model: "gemini-x",
        lane_path: [
          {
            role: "cloud_refine",
            ok: false,
            provider: "google",
            runtime_path: "vertex_ai_adc",
            model: "gemini-x",
            runtime_model: "gemini-x-001",
            google_cloud_project: "p1",
          },
          { ok: true, model: "m", runtime_model: "m" },
        ],
      }),
    ).toEqual(["CLOUD REFINE · FAILED · GOOGLE · VERTEX AI ADC · gemini-x · RT gemini-x-001 · p1/LOCATION?", "STEP · OK · m", "ANSWERED BY gemini-x-001"]);
    expect(lanePathChips({ served_model_status: "unreported" })).toEqual([]);
    expect(
      lanePathChips({ lane_path: [{ role: "cloud_only", ok: true, runtime_type: "cloud", runtime_path: "cloud", provider: "openai", model: "gpt" }] }),
    ).toEqual(["CLOUD ONLY · OK · CLOUD · OPENAI · gpt"]);
    expect(lanePathChips({ lane_path: [{ role: "cloud_only", ok: true, runtime_type: "cloud", runtime_path: "cloud", model: "gpt" }] })).toEqual([
      "CLOUD ONLY · OK · CLOUD · gpt",
    ]);
  });

  it.each([
    [-120, "-120", "#6EE7B7"],
    [0, "0", null],
    [1500, "+1,500", "#FCD34D"],
    [undefined, "0", null],
  ])("shows a token delta of %j as %j", (delta, text, colour) => {
    expect(tokenDelta(delta)).toEqual({ text, colour });
  });
});
