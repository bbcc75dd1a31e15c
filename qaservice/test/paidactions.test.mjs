// The stand-in's paid production actions and scene preparation: prices without a charge, one charge per op_id,
// a changed price, and a preparation started once per scene; in process on 127.0.0.1.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import { HANG_GUARD_MS, connectClient, controlRequest, standInForTests } from './support.mjs';

const KEY = 'paid-test-key';
const stand = standInForTests(KEY);

beforeEach(() => stand.service.state.reset());

async function paidState() {
  const response = await fetch(`${stand.base}/__paid-actions`, { signal: AbortSignal.timeout(HANG_GUARD_MS) });
  return response.json();
}

async function withClient(body) {
  const { client } = await connectClient(`${stand.base}/mcp`, KEY, 'paid-test');
  try {
    await body(async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      return { isError: result.isError === true, value: JSON.parse(result.content[0].text) };
    });
  } finally {
    await client.close();
  }
}

const production = (extra) => ({ thread_id: 'th-1', action: 'translate_project', parameters: { storyboard_id: 'film-1' }, ...extra });

test('a paid action is priced without a charge and charged once for its op_id', async () => {
  await withClient(async (call) => {
    const quote = await call('storychat_production_action', production({ confirm: false, op_id: 'OP-1' }));
    assert.deepEqual(quote.value, { confirm_required: true, action: 'translate_project', variable_cost: false, estimated_credits: 25 });
    assert.deepEqual((await paidState()).ledger, {});

    const run = await call('storychat_production_action', production({ confirm: true, op_id: 'OP-1', expected_cost: 25 }));
    assert.ok(run.value.turn_id !== undefined);
    assert.equal(run.value.op_id, 'OP-1', 'the answer names its op_id');
    const again = await call('storychat_production_action', production({ confirm: true, op_id: 'OP-1', expected_cost: 25 }));
    assert.equal(again.isError, true);
    assert.deepEqual(again.value, { error: 'DUPLICATE', detail: 'This op_id was already accepted.', turn_id: run.value.turn_id, op_id: 'OP-1' });

    const state = await paidState();
    assert.deepEqual(Object.keys(state.ledger), ['OP-1']);
    assert.equal(state.ledger['OP-1'].credits, 25);
    assert.equal(state.balance, 95);

    // Expecting another price than the current one starts nothing.
    const moved = await call('storychat_production_action', production({ confirm: true, op_id: 'OP-2', expected_cost: 20 }));
    assert.deepEqual(moved.value, { price_changed: true, estimated_credits: 25, detail: 'The price changed.' });
    assert.equal((await paidState()).balance, 95);
  });
});

test('a confirmed paid action whose answer is dropped is charged once; refused, it is neither run nor charged', async () => {
  await controlRequest(stand.base, 'POST', '/__scenario', { dropConfirmedReplies: 1 });
  await withClient(async (call) => {
    await assert.rejects(call('storychat_production_action', production({ confirm: true, op_id: 'OP-LOST', expected_cost: 25 })));
    let state = await paidState();
    assert.deepEqual(Object.keys(state.ledger), ['OP-LOST'], 'carried out and charged');
    const lostTurn = state.ledger['OP-LOST'].turn;
    // Asked for again under its op_id: the turn it started, nothing charged again.
    const again = await call('storychat_production_action', production({ confirm: true, op_id: 'OP-LOST', expected_cost: 25 }));
    assert.equal(again.isError, true);
    assert.equal(String(again.value.turn_id), lostTurn);
    assert.equal(again.value.op_id, 'OP-LOST');
    state = await paidState();
    assert.equal(state.balance, 95);

    await controlRequest(stand.base, 'POST', '/__scenario', { refuseConfirmedCalls: 1 });
    const refused = await call('storychat_production_action', production({ confirm: true, op_id: 'OP-REFUSED', expected_cost: 25 }));
    assert.equal(refused.isError, true);
    assert.equal(refused.value.error, 'REQUEST_REFUSED');
    state = await paidState();
    assert.deepEqual(Object.keys(state.ledger), ['OP-LOST']);
    assert.equal(state.balance, 95);
  });
});

test('a scene preparation is priced, then started and charged once per scene', async () => {
  await withClient(async (call) => {
    const scene = { storyboard_id: 'film-1', scene: { uid: '4' } };
    const estimate = await call('prepare_scene', { ...scene, estimate_only: true });
    assert.equal(estimate.value.estimate_credits, 30);
    assert.equal(estimate.value.share_of_balance_pct, 25);
    assert.deepEqual((await call('prepare_scene', { ...scene, confirm: true, expected_cost: 29 })).value,
      { estimate_only: false, started: false, estimate_credits: 30 });
    assert.equal((await call('prepare_scene', { ...scene, confirm: true, expected_cost: 30 })).value.started, true);
    const twice = await call('prepare_scene', { ...scene, confirm: true, expected_cost: 30 });
    assert.equal(twice.value.error, 'ALREADY_RUNNING');
    const state = await paidState();
    assert.deepEqual(state.prepared, { 'film-1|4': 30 });
    assert.equal(state.balance, 90);
  });
});

test('a started preparation joins the scene report; its op_id repeated starts nothing more; a film without a director is refused', async () => {
  await controlRequest(stand.base, 'POST', '/__storyboard', {
    films: [{
      storyboard_id: 'film-1',
      scenes: [
        { uid: '4', pos: 0, agent_prep: { steps: [{ step: 'cast_check', text: 'Cast named.' }] } },
        { uid: '5', pos: 1, video_url: 'https://media.vemaris.com/clip.mp4' },
      ],
    }],
  });
  await withClient(async (call) => {
    const scene = { storyboard_id: 'film-1', scene: { uid: '4' } };
    const full = async (uid) => (await call('read_scenes', { storyboard_id: 'film-1', detail: 'full', scene: { uid } })).value.scene;
    // A scene with a clip and no seeded takes has that clip as its one take, in the film.
    assert.deepEqual((await full('5')).takes, [{ url: 'https://media.vemaris.com/clip.mp4', created_at: new Date(0).toISOString(), current: true }]);
    assert.equal((await full('4')).takes, undefined);

    const started = await call('prepare_scene', { ...scene, confirm: true, expected_cost: 30, op_id: 'OP-P' });
    assert.equal(started.value.started, true);
    const again = await call('prepare_scene', { ...scene, confirm: true, expected_cost: 30, op_id: 'OP-P' });
    assert.deepEqual(again.value, { started: true, duplicate: true, storyboard_id: 'film-1', scene: { uid: '4' } });
    const state = await paidState();
    assert.deepEqual(state.prepareStarts, [{ storyboard_id: 'film-1', uid: '4', op_id: 'OP-P', expected_cost: 30, charged: 30 }]);
    assert.equal(state.balance, 90);
    const steps = (await full('4')).agent_prep.steps;
    assert.deepEqual(steps.map((step) => step.step), ['cast_check', 'prepare_scene']);

    await controlRequest(stand.base, 'POST', '/__storyboard', { detailNoAgent: true });
    const refused = await call('read_scenes', { storyboard_id: 'film-1', detail: 'full', scene: { uid: '4' } });
    assert.equal(refused.isError, true);
    assert.equal(refused.value.error, 'NO_AGENT');
    assert.match(refused.value.detail, /set_film_agent/);
    assert.match(refused.value.detail, /no agent/);
  });
});
