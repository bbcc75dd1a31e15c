// The stand-in's film pricing: quote_generation's price rows, paged by row_offset, and the faults tests steer.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';

import { callToolOnce, controlRequest, startService, stopService } from './support.mjs';

const KEY = 'test-key-pricing-0123';
let server;
let base;
let service;

before(async () => {
  ({ service, server, base } = await startService({ key: KEY }));
});

after(() => stopService({ service, server }));

beforeEach(async () => {
  await control('POST', '/__reset', {});
  const scenes = Array.from({ length: 5 }, (_, index) => ({ uid: `s${index + 1}`, duration: index + 2 }));
  await control('POST', '/__storyboard', { films: [{ storyboard_id: 'f1', scenes }] });
});

const control = (method, path, body) => controlRequest(base, method, path, body);
const quote = (args) => callToolOnce(base, KEY, 'quote_generation', args);

test('price rows come a page at a time from row_offset with the first page carrying balance and engine', async () => {
  await control('POST', '/__billing', { quotePageSize: 2, balance: 300 });
  const base = { storyboard_id: 'f1', include: ['video'], scope: 'everything' };
  const first = await quote(base);
  assert.deepEqual(first.value.scenes.map((row) => [row.uid, row.video.credits_if_reshot]), [['s1', 6], ['s2', 9]]);
  assert.equal(first.value.next_row_offset, 2);
  assert.equal(first.value.balance_credits, 300);
  assert.deepEqual(first.value.engine, { label: 'Cinema 2', name: 'cinema_v2', limits: { resolutions: ['720p', '1080p'] } });
  const last = await quote({ ...base, row_offset: 4 });
  assert.deepEqual(last.value.scenes.map((row) => row.uid), ['s5']);
  assert.equal(last.value.next_row_offset, undefined);
  assert.equal((await control('GET', '/__billing')).quotePages, 2);
});

test('rates follow resolution, engine and image provider, and echo what was priced', async () => {
  const cases = [
    [{ include: ['video'], resolution: '720p' }, 'video', 4, 'priced_at_resolution', '720p'],
    [{ include: ['video'], resolution: 1080 }, 'video', 6, 'priced_at_resolution', 1080],
    [{ include: ['video'], engine: 'swift-motion' }, 'video', 3, 'priced_as_engine', 'swift-motion'],
    [{ include: ['image'] }, 'image', 4, 'priced_as_image_provider', undefined],
    [{ include: ['image'], image_provider: 'lumen_v4' }, 'image', 6, 'priced_as_image_provider', 'lumen_v4'],
  ];
  for (const [args, kind, price, echo, echoed] of cases) {
    const { value } = await quote({ storyboard_id: 'f1', scope: 'everything', ...args });
    assert.equal(value.scenes[0][kind].credits_if_reshot, price, JSON.stringify(args));
    assert.equal(value[echo], echoed, JSON.stringify(args));
  }
});

test('the steered faults: page 2 refused, no scenes, no uid, unusable prices', async () => {
  const args = { storyboard_id: 'f1', include: ['video'] };
  await control('POST', '/__billing', { quotePageSize: 2, quoteFault: 'pageTwoError' });
  assert.equal((await quote(args)).isError, false);
  assert.equal((await quote({ ...args, row_offset: 2 })).isError, true);
  await control('POST', '/__billing', { quoteFault: 'noScenes' });
  assert.equal((await quote(args)).value.scenes, undefined);
  await control('POST', '/__billing', { quoteFault: 'noUid' });
  assert.ok((await quote(args)).value.scenes.every((row) => row.uid === undefined));
  await control('POST', '/__billing', { quoteFault: 'unusablePrices', quotePageSize: 50 });
  assert.deepEqual((await quote(args)).value.scenes.map((row) => row.video.credits_if_reshot), [-1, 'nan', 'abc', -1, 'nan']);
});

test('a quote for named scenes keeps its total and a film the workspace lacks is summed, not paged', async () => {
  await control('POST', '/__billing', { quoteCost: 80 });
  const named = await quote({ storyboard_id: 'f1', scenes: [{ uid: 's2' }], include: ['video'] });
  assert.equal(named.value.total_credits, 80);
  assert.equal(named.value.scenes[0].video.credits_if_reshot, 9);
  const unknown = await quote({ storyboard_id: 'elsewhere' });
  assert.equal(unknown.value.total_credits, 80);
  assert.equal(unknown.value.next_row_offset, undefined);
});
