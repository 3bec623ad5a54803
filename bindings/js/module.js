// The WebAssembly core, loaded once when the package is imported: from the file beside this one
// in Node, by fetch in a browser. It imports nothing.
const url = new URL("./vostrel.wasm", import.meta.url);

async function instantiate() {
  if (url.protocol === "file:") {
    const { readFile } = await import("node:fs/promises");
    return (await WebAssembly.instantiate(await readFile(url))).instance;
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`vostrel: cannot load ${url}: HTTP ${response.status}`);
  if (typeof WebAssembly.instantiateStreaming === "function" &&
      response.headers.get("content-type") === "application/wasm") {
    return (await WebAssembly.instantiateStreaming(response)).instance;
  }
  return (await WebAssembly.instantiate(await response.arrayBuffer())).instance;
}

export const core = (await instantiate()).exports;
