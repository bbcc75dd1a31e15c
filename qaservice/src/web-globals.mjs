// The web platform's globals that the servers' packages take for granted and Debian 12's node (18) keeps behind
// flags: `crypto` (the Web Crypto object) and `CustomEvent`. Imported before anything else, so that they are in
// place before any package's code runs; a node that has them is left as it is.
import { webcrypto } from 'node:crypto';

if (globalThis.crypto === undefined) {
  Object.defineProperty(globalThis, 'crypto', { value: webcrypto, writable: true, configurable: true, enumerable: false });
}

if (typeof globalThis.CustomEvent !== 'function') {
  class CustomEvent extends Event {
    #detail;

    constructor(type, options = {}) {
      super(type, options);
      this.#detail = options?.detail ?? null;
    }

    get detail() {
      return this.#detail;
    }
  }
  Object.defineProperty(globalThis, 'CustomEvent', { value: CustomEvent, writable: true, configurable: true, enumerable: false });
}
