// Helpers for the page's unit tests. Only tests import this folder.
export * from "./bridge";
export * from "./documents";
export * from "./time";
