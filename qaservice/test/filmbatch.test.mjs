// The stand-in's whole-film batch and film export as paid actions: their parameter schemas, a batch charged once
// per op_id (a repeat answers DUPLICATE with its turn), a price that changes once, and an export that moves the
// film's export steps along in project_settings and names the final film in film_status; in process on 127.0.0.1.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';

import { connectClient, controlRequest, startService, stopService } from './support.mjs';

const KEY = 'test-key-film-batch-0123';
let running;

before(async () => {
  running = await startService({ key: KEY });
});

after(() => stopService(running));

beforeEach(async () => {
  await controlRequest(running.base, 'POST', '/__reset', {});
  await controlRequest(running.base, 'POST', '/__storyboard', {
    films: [{ storyboard_id: 'f1', title: 'Harbour', scenes: [{ uid: 'a' }, { uid: 'b' }, { uid: 'c' }] }],
  });
});

async function withClient(work) {
  const { client, transport } = await connectClient(`${running.base}/mcp`, KEY, 'film-batch-test');
  try {
    return await work(async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      return { isError: result.isError === true, value: JSON.parse(result.content[0].text) };
    });
  } finally {
    await transport.terminateSession().catch(() => {});
    await client.close();
  }
}

async function shown(path) {
  return controlRequest(running.base, 'GET', path);
}

async function threadOf(call) {
  return (await call('storychat_ensure_thread', { storyboard_id: 'f1' })).value.thread_id;
}

async function settingsMetadata(call, thread) {
  const page = await call('storychat_read_production', { thread_id: thread, resource: 'project_settings' });
  return JSON.parse(page.value.content).metadata;
}

test('the batch and the export name their parameters', async () => {
  await withClient(async (call) => {
    const batch = (await call('storychat_action_schema', { action: 'generate_all' })).value.input_schema;
    assert.deepEqual(batch.properties.generate_type.enum, ['images', 'audio', 'videos']);
    assert.equal(batch.properties.force.type, 'boolean');
    assert.equal(batch.properties.storyboard_id.type, 'string');
    const exporting = (await call('storychat_action_schema', { action: 'export_film' })).value.input_schema;
    assert.deepEqual(exporting.properties, { without_narration: { type: 'boolean' }, storyboard_id: { type: 'string' } });
  });
});

test('a forced image batch is charged once for its op_id and a repeat answers DUPLICATE with its turn', async () => {
  await withClient(async (call) => {
    const thread = await threadOf(call);
    const batch = (extra) => ({
      thread_id: thread, action: 'generate_all', parameters: { generate_type: 'images', force: true }, ...extra,
    });
    const quote = await call('storychat_production_action', batch({ confirm: false, op_id: 'OP-B' }));
    assert.equal(quote.value.variable_cost, true);
    assert.equal(quote.value.estimated_admission_credits, 40);

    const run = await call('storychat_production_action', batch({ confirm: true, op_id: 'OP-B' }));
    assert.ok(run.value.turn_id !== undefined);
    const again = await call('storychat_production_action', batch({ confirm: true, op_id: 'OP-B' }));
    assert.equal(again.isError, true);
    assert.equal(again.value.error, 'DUPLICATE');
    assert.equal(again.value.turn_id, run.value.turn_id);

    const state = await shown('/__paid-actions');
    assert.deepEqual(Object.keys(state.ledger), ['OP-B']);
    assert.deepEqual(state.ledger['OP-B'].parameters, { generate_type: 'images', force: true });
    assert.equal(state.ledger['OP-B'].credits, 40);
    assert.equal(state.balance, 80);
  });
});

test('a price that changes once answers price_changed, then charges the new figure', async () => {
  await controlRequest(running.base, 'POST', '/__paid-actions', { priceChangeOnce: { generate_all: 55 } });
  await withClient(async (call) => {
    const thread = await threadOf(call);
    const batch = (extra) => ({ thread_id: thread, action: 'generate_all', parameters: { generate_type: 'audio' }, ...extra });
    const moved = await call('storychat_production_action', batch({ confirm: true, op_id: 'OP-1' }));
    assert.deepEqual(moved.value, { price_changed: true, estimated_credits: 55, detail: 'The price changed.' });
    assert.deepEqual((await shown('/__paid-actions')).ledger, {});

    // The new figure is a fixed price now: quoted as such and charged at the expected cost.
    const quote = await call('storychat_production_action', batch({ confirm: false, op_id: 'OP-2' }));
    assert.equal(quote.value.variable_cost, false);
    assert.equal(quote.value.estimated_credits, 55);
    const run = await call('storychat_production_action', batch({ confirm: true, op_id: 'OP-2', expected_cost: 55 }));
    assert.ok(run.value.turn_id !== undefined);
    const state = await shown('/__paid-actions');
    assert.equal(state.ledger['OP-2'].credits, 55);
    assert.equal(state.balance, 65);
  });
  const refused = await controlRequest(running.base, 'POST', '/__paid-actions', { priceChangeOnce: { generate_all: -1 } });
  assert.equal(refused.error, 'priceChangeOnce must map actions to credits');
});

test('an export moves its steps along in project_settings and names the final film when done', async () => {
  await controlRequest(running.base, 'POST', '/__storychat-actions', { completeAfterPolls: 4 });
  await withClient(async (call) => {
    const thread = await threadOf(call);
    const quote = await call('storychat_production_action',
      { thread_id: thread, action: 'export_film', parameters: { without_narration: false }, confirm: false, op_id: 'OP-E' });
    assert.equal(quote.value.estimated_credits, undefined);
    assert.equal(quote.value.variable_cost, undefined);
    const run = await call('storychat_production_action',
      { thread_id: thread, action: 'export_film', parameters: { without_narration: false }, confirm: true, op_id: 'OP-E' });
    const turn = run.value.turn_id;
    assert.equal((await settingsMetadata(call, thread)).export_step, undefined);

    const steps = [];
    for (let poll = 0; poll < 4; poll += 1) {
      const status = (await call('storychat_turn_status', { turn_id: turn })).value.status;
      const metadata = await settingsMetadata(call, thread);
      steps.push([status, metadata.export_step ?? null, metadata.export_current ?? null, metadata.export_total ?? null]);
    }
    assert.deepEqual(steps, [
      ['queued', 'animating_images', 1, 3],
      ['running', 'animating_images', 2, 3],
      ['running', 'stitching', null, null],
      ['completed', null, null, null],
    ]);
    const status = (await call('film_status', { storyboard_id: 'f1' })).value;
    assert.equal(status.final_video_url, 'https://media.vemaris.com/clip.mp4');
    assert.equal(status.status, 'exported');
    // The export is charged nothing in advance and once at most.
    assert.equal((await shown('/__paid-actions')).ledger['OP-E'].credits, 0);
  });
});

test('the loudness choice shows in project_settings once written', async () => {
  await controlRequest(running.base, 'POST', '/__storychat-actions', { completeAfterPolls: 1 });
  await withClient(async (call) => {
    const thread = await threadOf(call);
    assert.equal((await settingsMetadata(call, thread)).normalize_audio, undefined);
    const run = await call('storychat_production_action', {
      thread_id: thread, action: 'update_project_settings', parameters: { normalize_audio: false }, confirm: true, op_id: 'OP-N',
    });
    await call('storychat_turn_status', { turn_id: run.value.turn_id });
    assert.equal((await settingsMetadata(call, thread)).normalize_audio, false);
  });
});
