// The picture of a word's bits: rows of cells, the most significant bit first, each coloured by
// the field it belongs to, with a band under each run of a field that names it and gives its
// value. Which bit belongs to which field is asked of the package (page.js): the picture only
// draws what it is given.
const SVG = "http://www.w3.org/2000/svg";
const CELL = 36;
const PAD = 4;
const NUMBER = 14;
const BOX = 28;
const GAP = 4;
const BAND = 36;
const ROW = NUMBER + BOX + GAP + BAND + 12;

function node(parent, tag, attributes, text) {
  const n = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes)) n.setAttribute(name, String(value));
  if (text !== undefined) n.textContent = text;
  parent.append(n);
  return n;
}

/**
 * Draws into svg a word of `bits` bits, `perRow` a row.
 *   bitOf(i): 0 or 1, the value of bit i;
 *   fieldOf(i): the key of the field bit i belongs to;
 *   fields: Map from a key to { name, value } (texts), in the order of the legend;
 *   title: the picture's accessible name.
 */
export function drawBits(svg, { bits, perRow, bitOf, fieldOf, fields, title }) {
  svg.replaceChildren();
  const rows = bits / perRow;
  const width = 2 * PAD + perRow * CELL;
  svg.setAttribute("viewBox", `0 0 ${width} ${rows * ROW}`);
  svg.setAttribute("width", String(width));
  node(svg, "title", { id: "bits-title" }, title);
  const named = new Set();
  for (let r = 0; r < rows; ++r) {
    const top = r * ROW;
    const high = bits - 1 - r * perRow;
    let runStart = 0;
    for (let c = 0; c < perRow; ++c) {
      const i = high - c;
      const x = PAD + c * CELL;
      const key = fieldOf(i);
      node(svg, "text", { x: x + CELL / 2, y: top + NUMBER - 3, class: "bit-number" }, String(i));
      const on = bitOf(i) === 1;
      node(svg, "rect", { x: x + 1, y: top + NUMBER, width: CELL - 2, height: BOX, rx: 3,
        class: `cell field-${key}${on ? " on" : ""}` });
      node(svg, "text", { x: x + CELL / 2, y: top + NUMBER + BOX / 2 + 5,
        class: `bit${on ? " on" : ""}` }, on ? "1" : "0");
      // A band ends where the next bit belongs to another field, or at the row's end.
      if (c === perRow - 1 || fieldOf(i - 1) !== key) {
        const bandX = PAD + runStart * CELL + 1;
        const bandWidth = (c - runStart + 1) * CELL - 2;
        const y = top + NUMBER + BOX + GAP;
        node(svg, "rect", { x: bandX, y, width: bandWidth, height: BAND, rx: 3,
          class: `band field-${key}` });
        const { name, value } = fields.get(key);
        const first = !named.has(key);
        named.add(key);
        node(svg, "text", { x: bandX + bandWidth / 2, y: y + 14, class: "band-name" },
          first ? name : `${name}, continued`);
        if (first) node(svg, "text", { x: bandX + bandWidth / 2, y: y + 30, class: "band-value" }, value);
        runStart = c + 1;
      }
    }
  }
}
