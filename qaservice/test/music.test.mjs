// The stand-in's music tools: the priced schema, a quote and its confirmed start charged once per op_id, a start
// at a risen price asked again, results from pending to ready or failed, and the voices; in process on 127.0.0.1.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import { connectClient, controlRequest, standInForTests } from './support.mjs';

const KEY = 'music-test-key';
const stand = standInForTests(KEY);

beforeEach(() => stand.service.state.reset());

async function withClient(body) {
  const { client } = await connectClient(`${stand.base}/mcp`, KEY, 'music-test');
  try {
    await body(client, async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      return { isError: result.isError === true, value: JSON.parse(result.content[0].text) };
    });
  } finally {
    await client.close();
  }
}

test('music_action lists its prices in the schema beside the action names', async () => {
  await withClient(async (client) => {
    const { tools } = await client.listTools();
    const names = tools.map((tool) => tool.name);
    for (const name of ['music_action', 'music_result', 'music_voices', 'music_voice_create']) assert.ok(names.includes(name), name);
    const action = tools.find((tool) => tool.name === 'music_action').inputSchema.properties.action;
    assert.ok(action.enum.includes('cover'));
    assert.equal(action['x-price-credits'].cover, 10);
    assert.equal(action['x-price-credits'].extend, '12');
    assert.equal(action['x-price-credits'].album_art, undefined);
  });
});

test('a quote is free; its confirmed start is charged once however often it is sent', async () => {
  await withClient(async (client, call) => {
    const quote = await call('music_action', { action: 'cover', track_id: 't-1', prompt: 'slower' });
    assert.equal(quote.value.confirm_required, true);
    assert.equal(quote.value.cost_credits, 10);
    assert.equal(typeof quote.value.op_id, 'string');
    assert.equal((await controlRequest(stand.base, 'GET', '/__music')).totalCharges, 0);

    const start = { action: 'cover', track_id: 't-1', prompt: 'slower', confirm: true, expected_cost: 10, op_id: quote.value.op_id };
    const first = await call('music_action', start);
    const again = await call('music_action', start);
    assert.ok(first.value.job_id.startsWith('music-'));
    assert.equal(again.value.job_id, first.value.job_id);
    const state = await controlRequest(stand.base, 'GET', '/__music');
    assert.equal(state.totalCharges, 1);
    assert.deepEqual(state.charges[quote.value.op_id], { action: 'cover', credits: 10, calls: 2, charges: 1, job_id: first.value.job_id });

    // A confirmed call without a standing quote starts nothing: it is priced instead.
    const unquoted = await call('music_action', { action: 'cover', track_id: 't-1', confirm: true, expected_cost: 10 });
    assert.equal(unquoted.value.confirm_required, true);
    assert.equal((await controlRequest(stand.base, 'GET', '/__music')).totalCharges, 1);
  });
});

test('a start at a risen price is asked again with a new op_id, which then starts', async () => {
  stand.service.state.applyScenario({ musicPriceRise: 5, musicOpIDForm: 'number' });
  await withClient(async (client, call) => {
    const quote = await call('music_action', { action: 'stems', track_id: 't-1' });
    assert.equal(quote.value.cost_credits, 6);
    assert.equal(typeof quote.value.op_id, 'number');
    const moved = await call('music_action', { action: 'stems', track_id: 't-1', confirm: true, expected_cost: 6, op_id: String(quote.value.op_id) });
    assert.equal(moved.value.confirm_required, true);
    assert.equal(moved.value.cost_credits, 11);
    assert.notEqual(moved.value.op_id, quote.value.op_id);
    const started = await call('music_action', { action: 'stems', track_id: 't-1', confirm: true, expected_cost: 11, op_id: String(moved.value.op_id) });
    assert.equal(started.value.operation, 'stems');
    assert.equal((await controlRequest(stand.base, 'GET', '/__music')).totalCharges, 1);
  });
});

test('music_result is pending with progress, then ready with https urls or failed', async () => {
  stand.service.state.applyScenario({ musicPendingPolls: 2 });
  await withClient(async (client, call) => {
    const quote = await call('music_action', { action: 'wav', track_id: 't-1' });
    const start = await call('music_action', { action: 'wav', track_id: 't-1', confirm: true, expected_cost: 2, op_id: quote.value.op_id });
    const ask = { job_id: start.value.job_id, operation: start.value.operation };
    assert.deepEqual((await call('music_result', ask)).value, { job_id: ask.job_id, status: 'pending', ready: false, progress: 33 });
    assert.equal((await call('music_result', ask)).value.progress, 67);
    const ready = (await call('music_result', ask)).value;
    assert.equal(ready.status, 'ready');
    assert.deepEqual(ready.urls, [`https://media.vemaris.com/music/${ask.job_id}/track.wav`,
      `http://media.vemaris.com/music/${ask.job_id}/track.wav`, 'file:///etc/passwd']);

    stand.service.state.applyScenario({ musicOutcome: 'failed', musicPendingPolls: 0 });
    const failed = (await call('music_result', ask)).value;
    assert.equal(failed.status, 'failed');
    assert.equal(failed.error, 'GENERATION_FAILED');
    assert.equal((await call('music_result', { job_id: 'nope' })).isError, true);
  });
});

test('music_voices lists the voices the control route sets', async () => {
  await controlRequest(stand.base, 'POST', '/__music', { voices: [{ id: 'v-9', voice_id: 'p-9', name: 'Nine', ready: true }] });
  await withClient(async (client, call) => {
    assert.deepEqual((await call('music_voices', {})).value, { voices: [{ id: 'v-9', voice_id: 'p-9', name: 'Nine', ready: true }] });
  });
});

test('a new track an action makes joins the library once, at the top', async () => {
  stand.service.state.applyScenario({ musicPendingPolls: 0 });
  await controlRequest(stand.base, 'POST', '/__library', { items: [{ id: 'gen-1', kind: 'music', title: 'Tide', url: 'https://media.vemaris.com/t.mp3' }] });
  await withClient(async (client, call) => {
    const quote = await call('music_action', { action: 'extend', track_id: 'gen-1' });
    const start = await call('music_action', { action: 'extend', track_id: 'gen-1', confirm: true, expected_cost: 12, op_id: quote.value.op_id });
    assert.equal(start.value.operation, undefined);
    for (let poll = 0; poll < 2; poll += 1) assert.equal((await call('music_result', { job_id: start.value.job_id })).value.ready, true);
    const { items } = await controlRequest(stand.base, 'GET', '/__library');
    assert.deepEqual(items.map((item) => item.title), ['Tide', 'Tide']);
    assert.equal(items[0].id, `gen-${start.value.job_id}`);
  });
});

test('with musicQuoteOpID false a quote names no op_id and each confirmed start at its price is charged anew', async () => {
  await controlRequest(stand.base, 'POST', '/__scenario', { musicQuoteOpID: false });
  await withClient(async (client, call) => {
    for (const [tool, args] of [['music_action', { action: 'cover', track_id: 't-1', prompt: 'slower' }],
      ['music_lyrics', { prompt: 'The harbour at night' }]]) {
      const quote = await call(tool, args);
      assert.equal(quote.value.confirm_required, true, tool);
      assert.equal(quote.value.op_id, undefined, tool);
      const start = { ...args, confirm: true, expected_cost: quote.value.cost_credits };
      const first = await call(tool, start);
      const again = await call(tool, start);
      assert.equal(first.value.confirm_required, undefined, tool);
      assert.notDeepEqual(again.value, first.value, `${tool}: a second start is new work`);
      // At another price it starts nothing.
      assert.equal((await call(tool, { ...start, expected_cost: 999 })).value.confirm_required, true, tool);
    }
    const state = await controlRequest(stand.base, 'GET', '/__music');
    assert.equal(Object.keys(state.charges).length, 2);
    assert.equal(Object.keys(state.paidStarts).length, 2);
  });
});
