// A JSON reader that keeps every object's members in the order of the text. JSON.parse moves
// integer-like names ("10") to the front and would lose the order in which a gist file lists
// its records, so objects come back as Maps here.

/** A JSON value whose objects are Maps in text order. */
export type OrderedJson = null | boolean | number | string | OrderedJson[] | OrderedObject;
export type OrderedObject = Map<string, OrderedJson>;

/** Reads a JSON text; fails with a SyntaxError on text that is not JSON. */
export function parseOrderedJson(text: string): OrderedJson {
  // JSON.parse is the judge of what is JSON and gives the usual messages; the walk below then
  // only has to read text known to be well formed.
  JSON.parse(text);
  let pos = 0;

  const skipSpace = () => {
    while (pos < text.length) {
      const c = text.charCodeAt(pos);
      if (c !== 0x20 && c !== 0x09 && c !== 0x0a && c !== 0x0d) break;
      pos++;
    }
  };

  const readString = (): string => {
    // pos is on the opening quotation mark.
    const start = pos;
    pos++;
    let plain = true;
    while (text.charCodeAt(pos) !== 0x22) {
      if (text.charCodeAt(pos) === 0x5c) {
        plain = false;
        pos++;
      }
      pos++;
    }
    pos++;
    const raw = text.slice(start, pos);
    return plain ? raw.slice(1, -1) : (JSON.parse(raw) as string);
  };

  const readValue = (): OrderedJson => {
    skipSpace();
    const c = text[pos];
    if (c === "{") {
      pos++;
      const map: OrderedObject = new Map();
      skipSpace();
      if (text[pos] === "}") {
        pos++;
        return map;
      }
      for (;;) {
        skipSpace();
        const name = readString();
        skipSpace();
        pos++; // ":"
        const value = readValue();
        // A name given twice keeps its first place and its later value, as with JSON.parse.
        map.set(name, value);
        skipSpace();
        if (text[pos++] === "}") return map;
      }
    }
    if (c === "[") {
      pos++;
      const list: OrderedJson[] = [];
      skipSpace();
      if (text[pos] === "]") {
        pos++;
        return list;
      }
      for (;;) {
        list.push(readValue());
        skipSpace();
        if (text[pos++] === "]") return list;
      }
    }
    if (c === '"') return readString();
    if (text.startsWith("true", pos)) {
      pos += 4;
      return true;
    }
    if (text.startsWith("false", pos)) {
      pos += 5;
      return false;
    }
    if (text.startsWith("null", pos)) {
      pos += 4;
      return null;
    }
    const start = pos;
    while (pos < text.length && /[-+0-9.eE]/.test(text[pos])) pos++;
    return Number(text.slice(start, pos));
  };

  return readValue();
}
