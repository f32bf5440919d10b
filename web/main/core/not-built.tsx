// Shown where a view has not been built yet: a plain statement, never fake data.
export function NotBuiltPanel({ title }: { title: string }) {
  return (
    <section class="vexa-not-built">
      <h2>{title}</h2>
      <p>This view is not available in this build yet.</p>
    </section>
  );
}
