// The planner core: import planner things from here, never from the files behind it.
export * from "./time";
export * from "./data";
export * from "./lessons";
export * from "./records";
export * from "./store";
export * from "./storage";
export * from "./errors";
export * from "./createStore";
