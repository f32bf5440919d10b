// The Ghost's two densities: standard and compact.
export interface Density {
  padding: string;
  headerGap: number;
  lineGap: number;
  labelSize: number;
  valueSize: number;
  labelWidth: number;
  contextLabelWidth: number;
  rowGap: number;
  contextRowGap: number;
  gauge: { size: number; radius: number; stroke: number };
}

export const STANDARD: Density = {
  padding: "16px 20px",
  headerGap: 12,
  lineGap: 8,
  labelSize: 9,
  valueSize: 13,
  labelWidth: 64,
  contextLabelWidth: 34,
  rowGap: 10,
  contextRowGap: 6,
  gauge: { size: 16, radius: 7, stroke: 2 },
};

export const COMPACT: Density = {
  padding: "10px 12px",
  headerGap: 7,
  lineGap: 4,
  labelSize: 8,
  valueSize: 11,
  labelWidth: 50,
  contextLabelWidth: 30,
  rowGap: 7,
  contextRowGap: 5,
  gauge: { size: 13, radius: 5.6, stroke: 1.7 },
};
