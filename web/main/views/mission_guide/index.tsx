// "MISSION CONTROL GUIDE": a static orientation page. It makes no request and
// keeps no state; only its layout follows the window's width.
import { CLOSE_AND_QUIT, CLOSE_AND_QUIT_NOTE, type GuideTone } from "../../guide/close-and-quit";
import { BRIEF, CLOSING_PANEL, FIRST_STEPS_CARD, ORIENTATION_CARDS, PAGE_MAP, RULES_CARD, SETUP_CARDS, TRUST_CARDS, type GuideCard } from "./guide-content";
import { GUIDE_STYLES } from "./styles";

interface Tone {
  text: string;
  border: string;
  background: string;
}

const TONES: Record<GuideTone, Tone> = {
  verified: { text: "#6EE7B7", border: "rgba(110,231,183,.35)", background: "rgba(6,78,59,.28)" },
  estimated: { text: "#FCD34D", border: "rgba(252,211,77,.35)", background: "rgba(120,83,9,.26)" },
  demo: { text: "#C4B5FD", border: "rgba(165,180,252,.35)", background: "rgba(49,46,129,.3)" },
  current: { text: "#93C5FD", border: "rgba(147,197,253,.35)", background: "rgba(30,58,138,.28)" },
  future: { text: "#F9A8D4", border: "rgba(249,168,212,.35)", background: "rgba(131,24,67,.26)" },
  neutral: { text: "#FFFFFF", border: "rgba(255,255,255,.16)", background: "rgba(255,255,255,.04)" },
};

function cardTone(tone: string): Tone {
  return TONES[tone as GuideTone] ?? TONES.neutral;
}

function Badge({ label, tone }: { label: string; tone: string }) {
  const t = TONES[tone as GuideTone] ?? TONES.estimated;
  const colour = tone === "demo" ? "#A5B4FC" : t.text;
  return (
    <span class="guide-badge" style={{ color: colour, borderColor: t.border, background: t.background }}>
      {label}
    </span>
  );
}

function Card({ card, numbered = false, compact = false }: { card: GuideCard; numbered?: boolean; compact?: boolean }) {
  const t = cardTone(card.tone);
  const List = numbered ? "ol" : "ul";
  return (
    <article class={`guide-card${compact ? " compact" : ""}`} style={{ borderColor: t.border, background: t.background }}>
      <header>
        <h3 style={{ color: t.text }}>{card.title}</h3>
        {card.badge ? <Badge label={card.badge} tone={card.tone} /> : null}
      </header>
      {card.items.length === 1 && !numbered ? (
        <p>{card.items[0]}</p>
      ) : (
        <List>
          {card.items.map((item) => (
            <li key={item}>{item}</li>
          ))}
        </List>
      )}
    </article>
  );
}

function PanelHead({ title, lead, badge }: { title: string; lead: string; badge: string }) {
  return (
    <header class="guide-panel-head">
      <div>
        <h2>{title}</h2>
        <p>{lead}</p>
      </div>
      <Badge label={badge} tone="current" />
    </header>
  );
}

export function MissionGuide() {
  return (
    <div class="mission-guide-view">
      <style>{GUIDE_STYLES}</style>
      <h1 class="guide-heading">MISSION CONTROL GUIDE</h1>

      <section class="guide-split brief">
        <div class="guide-panel guide-main">
          <h2>{BRIEF.title}</h2>
          <p>{BRIEF.lead}</p>
          <p>{BRIEF.follow}</p>
          <div class="guide-badges">
            {BRIEF.badges.map(([label, tone]) => (
              <Badge key={label} label={label} tone={tone} />
            ))}
          </div>
          <div class="guide-grid tiles">
            {BRIEF.tiles.map((tile) => {
              const t = cardTone(tile.tone);
              return (
                <div key={tile.label} class="guide-tile" style={{ borderColor: t.border, background: t.background }}>
                  <span style={{ color: t.text }}>{tile.label}</span>
                  <strong>{tile.value}</strong>
                  <small>{tile.detail}</small>
                </div>
              );
            })}
          </div>
        </div>
        <div class="guide-side">
          <Card card={RULES_CARD} />
          <Card card={FIRST_STEPS_CARD} numbered />
        </div>
      </section>

      <section class="guide-grid cards">
        {ORIENTATION_CARDS.map((card) => (
          <Card key={card.title} card={card} />
        ))}
      </section>

      <section class="guide-panel">
        <PanelHead title={CLOSING_PANEL.title} lead={CLOSING_PANEL.lead} badge={CLOSING_PANEL.badge} />
        <div class="guide-grid closing">
          {CLOSE_AND_QUIT.map((row) => (
            <Card key={row.id} card={{ title: row.label, tone: row.tone, items: [row.result] }} compact />
          ))}
        </div>
        <p class="guide-footnote">{CLOSE_AND_QUIT_NOTE}</p>
      </section>

      <section class="guide-panel">
        <PanelHead title={PAGE_MAP.title} lead={PAGE_MAP.lead} badge={PAGE_MAP.badge} />
        <div class="guide-grid map">
          {PAGE_MAP.cards.map((card) => (
            <Card key={card.title} card={card} compact />
          ))}
        </div>
      </section>

      <section class="guide-split readiness">
        <div class="guide-panel guide-main">
          <h2>SETUP + READINESS</h2>
          <div class="guide-grid pairs">
            {SETUP_CARDS.map((card) => (
              <Card key={card.title} card={card} compact />
            ))}
          </div>
        </div>
        <div class="guide-panel guide-side">
          <h2>TRUST SIGNALS</h2>
          {TRUST_CARDS.map((card) => (
            <Card key={card.title} card={card} compact />
          ))}
        </div>
      </section>
    </div>
  );
}
