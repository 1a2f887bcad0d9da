import { describe, expect, test } from "vitest";
import { errorText, type ErrorTextOptions } from "./errors";

const plain = { message: "refused" };
const empty = new Error("");
const wrongType = { message: 42 };

describe("errorText", () => {
  const strict: ErrorTextOptions = {};
  const anyObject: ErrorTextOptions = { anyObject: true };
  const loose: ErrorTextOptions = { anyObject: true, skipEmpty: true };
  test.each<[string, unknown, ErrorTextOptions, string]>([
    ["an Error", new Error("no network"), strict, "no network"],
    ["an Error, any object", new TypeError("no network"), anyObject, "no network"],
    ["a text", "io: full", strict, "io: full"],
    ["a text, any object", "io: full", loose, "io: full"],
    ["a plain record", plain, strict, "[object Object]"],
    ["a plain record, any object", plain, anyObject, "refused"],
    ["an empty message", empty, strict, ""],
    ["an empty message, any object", empty, anyObject, ""],
    ["an empty message, skipped", empty, loose, "Error"],
    ["a message that is no text", wrongType, loose, "[object Object]"],
    ["null", null, loose, "null"],
    ["undefined", undefined, strict, "undefined"],
  ])("%s", (_, failure, options, text) => {
    expect(errorText(failure, options)).toBe(text);
  });
});
