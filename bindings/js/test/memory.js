// The module's memory, for the checks that read it after every call. The package keeps its
// module to itself, so the tests catch the instance as the package creates it: call
// catchModuleMemory() before the package is first imported or required.
let memory = null;

export function catchModuleMemory() {
  const { instantiate, instantiateStreaming, Instance } = WebAssembly;
  const keep = (result) => {
    memory = (result.instance ?? result).exports.memory;
    return result;
  };
  WebAssembly.instantiate = (...args) => instantiate(...args).then(keep);
  if (instantiateStreaming) {
    WebAssembly.instantiateStreaming = (...args) => instantiateStreaming(...args).then(keep);
  }
  WebAssembly.Instance = new Proxy(Instance, {
    construct(target, args, newTarget) {
      return keep(Reflect.construct(target, args, newTarget));
    },
  });
}

export function moduleMemory() {
  if (memory === null) throw new Error("the package's module was not caught: catchModuleMemory() first");
  return new Uint8Array(memory.buffer);
}
