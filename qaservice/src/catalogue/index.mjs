// The catalogue the stand-in lists: tools of every tariff kind, a tool that asks for face consent, schemas with
// each form extension, and effects. The program's tests read the same file (entries.json), so what they decode is
// what the stand-in serves. Each call gets its own copy.
import fs from 'node:fs';

const entries = JSON.parse(fs.readFileSync(new URL('./entries.json', import.meta.url), 'utf8'));

export function catalogueGroups() {
  return structuredClone(entries.groups);
}

export function catalogueTools() {
  return structuredClone(entries.tools);
}

export function catalogueEffects() {
  return structuredClone(entries.effects);
}
