// The detached surfaces' render error screen: a render error replaces the
// surface with a heading naming it and the error's stack, as text.
import { Component, type ComponentChildren } from "preact";

interface Props {
  heading: string;
  children?: ComponentChildren;
}

interface State {
  error: unknown;
}

export function errorScreenText(heading: string, error: unknown): string {
  const detail = error instanceof Error ? error.stack || error.message : String(error);
  return `${heading}\n\n${detail}`;
}

export class SurfaceErrorBoundary extends Component<Props, State> {
  override state: State = { error: null };

  static override getDerivedStateFromError(error: unknown): State {
    return { error: error ?? "Unknown render error" };
  }

  override render() {
    if (this.state.error === null) return this.props.children;
    return (
      <pre
        data-surface-error="true"
        style={{
          margin: 0,
          padding: "12px",
          color: "#f87171",
          background: "#060913",
          fontFamily: "var(--vexa-font-mono)",
          fontSize: "10px",
          whiteSpace: "pre-wrap",
          overflowWrap: "anywhere",
          width: "100%",
          maxHeight: "100vh",
          overflow: "auto",
        }}
      >
        {errorScreenText(this.props.heading, this.state.error)}
      </pre>
    );
  }
}
