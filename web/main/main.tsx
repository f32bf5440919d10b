import { StrictMode } from "preact/compat";
import { mountPage } from "../runtime/index";
// Before this entry's other own modules: the gate's first question is then on
// its way while they are evaluated.
import { firstPinStatus } from "./security/page-start-pin-status";
import { renderAfterFirstAnswer } from "./security/first-pin-status";
import { MainWindowEntry } from "./app/MainWindowEntry";
import { SharedModules } from "./app/SharedModules";

// The views' shared code lives in this entry's module.
export * from "./shared";

renderAfterFirstAnswer(firstPinStatus, () =>
  mountPage(
    "root",
    <StrictMode>
      <SharedModules />
      <MainWindowEntry firstPinStatus={firstPinStatus} />
    </StrictMode>,
  ),
);
