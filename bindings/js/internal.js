// For the package's own tests: the module's memory, which they read after each call to check
// that nothing of a secret is left in it. Not part of the API.
import { core } from "./module.js";

export function moduleMemory() {
  return new Uint8Array(core.memory.buffer);
}
