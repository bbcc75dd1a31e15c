// The catalogue's entries as the stand-in holds them: every tool and effect has its identifier once, every tariff
// kind is there, and each call hands out a copy.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { catalogueEffects, catalogueGroups, catalogueTools } from '../src/catalogue/index.mjs';

test('every entry has its identifier once and names a listed group', () => {
  const tools = catalogueTools();
  const ids = tools.map((tool) => tool.id);
  assert.equal(new Set(ids).size, ids.length);
  const groups = new Set(catalogueGroups());
  for (const tool of tools) assert.ok(groups.has(tool.group), `${tool.id} is in group ${tool.group}`);
  const slugs = catalogueEffects().map((effect) => effect.slug);
  assert.equal(new Set(slugs).size, slugs.length);
});

test('the tariffs cover every kind, a plain amount and a note', () => {
  const prices = catalogueTools().map((tool) => tool.price);
  const kinds = new Set(prices.filter((price) => price && typeof price === 'object').map((price) => price.kind));
  for (const kind of ['free', 'fixed', 'per_second', 'per_second_of_audio', 'by_output_size', 'estimate']) {
    assert.ok(kinds.has(kind), kind);
  }
  assert.ok(prices.some((price) => typeof price === 'number'));
  assert.ok(prices.some((price) => typeof price === 'string'));
  assert.ok(catalogueTools().some((tool) => tool.face_consent === true));
});

test('each call hands out its own copy', () => {
  const first = catalogueTools();
  first[0].id = 'changed';
  assert.notEqual(catalogueTools()[0].id, 'changed');
});
