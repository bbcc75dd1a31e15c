// The stand-in's own checks, every file of test/ in this one process, one file after another: each file's tests
// and hooks run as a suite of their own, so its service is started before its tests and stopped (and the state
// reset) after them, before the next file's starts. node --test would start a process for every file, and loading
// the SDK and the service again in each cost more than the checks themselves.
import fs from 'node:fs';
import path from 'node:path';
import { describe } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

const folder = path.join(path.dirname(fileURLToPath(import.meta.url)), '../test');
const files = fs.readdirSync(folder).filter((name) => name.endsWith('.test.mjs')).sort();

for (const name of files) {
  describe(name, async () => {
    await import(pathToFileURL(path.join(folder, name)).href);
  });
}
