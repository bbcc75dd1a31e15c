// A film's settings written through set_project_settings and through the free action update_project_settings, as
// film_status shows them; the idea settings and the effort as the production documents read them, with the
// service's switches (other values stored, payment asked, a lost reply); a workspace tool that fails a set number
// of times; in process on 127.0.0.1.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import { connectClient, controlRequest, standInForTests } from './support.mjs';

const KEY = 'test-key-settings-0123';
const stand = standInForTests(KEY);

beforeEach(async () => {
  await controlRequest(stand.base, 'POST', '/__reset', {});
  await controlRequest(stand.base, 'POST', '/__storyboard', { films: [{ storyboard_id: 'f1' }] });
});

async function withClient(work) {
  const { client, transport } = await connectClient(`${stand.base}/mcp`, KEY, 'settings-test');
  try {
    return await work(async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      const { text } = result.content[0];
      // A failure of the tool itself (a lost reply) answers plain text.
      let value = text;
      try {
        value = JSON.parse(text);
      } catch {}
      return { isError: result.isError === true, value };
    });
  } finally {
    await transport.terminateSession().catch(() => {});
    await client.close();
  }
}

async function settingsOf(call) {
  return (await call('film_status', { storyboard_id: 'f1', include: ['settings'] })).value.settings;
}

test('set_project_settings keeps every setting it is given where film_status shows it', async () => {
  await withClient(async (call) => {
    const answer = await call('set_project_settings', { storyboard_id: 'f1', video_resolution: '720p', engine: 'swift-motion' });
    assert.equal(answer.isError, false);
    const settings = await settingsOf(call);
    assert.equal(settings.video_resolution, '720p');
    assert.equal(settings.engine, 'swift-motion');
    // The other settings stay.
    assert.equal(settings.image_provider, 'north_star_pro');
    const { settingWrites } = await controlRequest(stand.base, 'GET', '/__storyboard');
    assert.deepEqual(settingWrites, [
      { storyboard_id: 'f1', via: 'set_project_settings', settings: { video_resolution: '720p', engine: 'swift-motion' } },
    ]);
  });
});

test('update_project_settings changes the film once, when its turn completes', async () => {
  await withClient(async (call) => {
    const thread = (await call('storychat_ensure_thread', { storyboard_id: 'f1' })).value.thread_id;
    const schema = (await call('storychat_action_schema', { action: 'update_project_settings' })).value;
    assert.deepEqual(schema.input_schema.properties.image_provider, { type: 'string' });
    const started = await call('storychat_production_action', {
      thread_id: thread, action: 'update_project_settings', parameters: { image_provider: 'pixel-forge' }, op_id: 'OP-1',
    });
    const turn = started.value.turn_id;
    assert.equal((await call('storychat_turn_status', { turn_id: turn })).value.status, 'queued');
    assert.equal((await settingsOf(call)).image_provider, 'north_star_pro');
    assert.equal((await call('storychat_turn_status', { turn_id: turn })).value.status, 'completed');
    assert.equal((await call('storychat_turn_status', { turn_id: turn })).value.status, 'completed');
    assert.equal((await settingsOf(call)).image_provider, 'pixel-forge');
    const { settingWrites } = await controlRequest(stand.base, 'GET', '/__storyboard');
    assert.equal(settingWrites.length, 1);
  });
});

test('a workspace tool told to fail fails that many times, then answers', async () => {
  await controlRequest(stand.base, 'POST', '/__workspace', { failures: { storychat_ensure_thread: { times: 1, detail: 'Busy.' } } });
  await withClient(async (call) => {
    const failed = await call('storychat_ensure_thread', { storyboard_id: 'f1' });
    assert.equal(failed.isError, true);
    assert.deepEqual(failed.value, { error: 'INTERNAL', detail: 'Busy.' });
    const answered = await call('storychat_ensure_thread', { storyboard_id: 'f1' });
    assert.equal(answered.isError, false);
    assert.equal(answered.value.thread_id, 'th-1');
  });
  const refused = await fetch(`${stand.base}/__workspace`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ failures: { storychat_ensure_thread: { times: 'once' } } }),
  });
  assert.equal(refused.status, 400);
});

// The film's idea settings as its production document "project_settings" reads (one page: the document is small).
async function ideaSettingsOf(call, thread) {
  const page = await call('storychat_read_production', { thread_id: thread, resource: 'project_settings', offset: 0 });
  return JSON.parse(page.value.content);
}

async function runToCompletion(call, turn) {
  for (let polls = 0; polls < 5; polls += 1) {
    if ((await call('storychat_turn_status', { turn_id: turn })).value.status === 'completed') return;
  }
  assert.fail(`turn ${turn} did not complete`);
}

test('the idea settings and the effort change the production documents when their turns complete', async () => {
  await withClient(async (call) => {
    const thread = (await call('storychat_ensure_thread', { storyboard_id: 'f1', purpose: 'conversation' })).value.thread_id;
    const settingsSchema = (await call('storychat_action_schema', { action: 'update_project_settings' })).value;
    assert.deepEqual(settingsSchema.input_schema.properties.aspect_ratio.enum, ['9:16', '16:9', '1:1']);
    const effortSchema = (await call('storychat_action_schema', { action: 'set_effort' })).value;
    assert.deepEqual(effortSchema.input_schema.required, ['effort']);
    assert.deepEqual(await ideaSettingsOf(call, thread), {
      storyboard_id: 'f1', aspect_ratio: '16:9', language: 'en',
      metadata: { style: '', scenario_model: '', ai_effort: 'low' },
    });

    const update = await call('storychat_production_action', {
      thread_id: thread, action: 'update_project_settings', confirm: false, op_id: 'R.update_project_settings',
      parameters: { aspect_ratio: '1:1', language: 'de', style: 'noir', scenario_model: 'deep' },
    });
    await runToCompletion(call, update.value.turn_id);
    const effort = await call('storychat_production_action', {
      thread_id: thread, action: 'set_effort', confirm: false, op_id: 'R.set_effort', parameters: { effort: 'high' },
    });
    await runToCompletion(call, effort.value.turn_id);

    assert.deepEqual(await ideaSettingsOf(call, thread), {
      storyboard_id: 'f1', aspect_ratio: '1:1', language: 'de',
      metadata: { style: 'noir', scenario_model: 'deep', ai_effort: 'high' },
    });
    // The engines of film_status are not the idea settings.
    const { settingWrites } = await controlRequest(stand.base, 'GET', '/__storyboard');
    assert.deepEqual(settingWrites, []);
  });
});

test('the provider bar settings written as metadata read back from project_settings; a failing read on demand', async () => {
  await withClient(async (call) => {
    const thread = (await call('storychat_ensure_thread', { storyboard_id: 'f1' })).value.thread_id;
    const update = await call('storychat_production_action', {
      thread_id: thread, action: 'update_project_settings', confirm: false, op_id: 'R.default_lighting',
      parameters: { default_lighting: 'neon', background_music: false },
    });
    await runToCompletion(call, update.value.turn_id);
    const { metadata } = await ideaSettingsOf(call, thread);
    assert.equal(metadata.default_lighting, 'neon');
    assert.equal(metadata.background_music, false);
    assert.equal('seamless_frames' in metadata, false);

    await controlRequest(stand.base, 'POST', '/__workspace', { failures: { storychat_read_production: { times: 1 } } });
    const failed = await call('storychat_read_production', { thread_id: thread, resource: 'project_settings', offset: 0 });
    assert.equal(failed.isError, true);
    assert.equal((await ideaSettingsOf(call, thread)).metadata.default_lighting, 'neon');
  });
});

test('a service told to store other values, to ask for payment or to lose the reply', async () => {
  await withClient(async (call) => {
    const thread = (await call('storychat_ensure_thread', { storyboard_id: 'f1', purpose: 'conversation' })).value.thread_id;
    await controlRequest(stand.base, 'POST', '/__storychat-actions', { storedDifferently: { language: 'fr' } });
    const update = await call('storychat_production_action', {
      thread_id: thread, action: 'update_project_settings', confirm: false, op_id: 'S.update_project_settings',
      parameters: { aspect_ratio: '1:1' },
    });
    await runToCompletion(call, update.value.turn_id);
    const read = await ideaSettingsOf(call, thread);
    assert.equal(read.aspect_ratio, '1:1');
    assert.equal(read.language, 'fr');

    await controlRequest(stand.base, 'POST', '/__storychat-actions', { confirmRequired: true, storedDifferently: null });
    const priced = await call('storychat_production_action', {
      thread_id: thread, action: 'set_effort', confirm: false, op_id: 'P.set_effort', parameters: { effort: 'max' },
    });
    assert.equal(priced.value.confirm_required, true);
    assert.equal(priced.value.turn_id, undefined);

    // The write happens, the reply is lost; the repeat with the same op_id names the same turn.
    await controlRequest(stand.base, 'POST', '/__storychat-actions', { confirmRequired: false });
    await controlRequest(stand.base, 'POST', '/__storychat-session', { lostReplies: { storychat_production_action: 1 } });
    const lost = await call('storychat_production_action', {
      thread_id: thread, action: 'set_effort', confirm: false, op_id: 'L.set_effort', parameters: { effort: 'max' },
    });
    assert.equal(lost.isError, true);
    const repeated = await call('storychat_production_action', {
      thread_id: thread, action: 'set_effort', confirm: false, op_id: 'L.set_effort', parameters: { effort: 'max' },
    });
    assert.equal(repeated.value.error, 'DUPLICATE');
    const { runs } = await controlRequest(stand.base, 'GET', '/__storychat-actions');
    assert.equal(runs['L.set_effort'].turn, repeated.value.turn_id);
    assert.equal(runs['P.set_effort'], undefined);

    const refused = await fetch(`${stand.base}/__storychat-actions`, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ storedDifferently: ['fr'] }),
    });
    assert.equal(refused.status, 400);
  });
});

test('an engine switch that leaves scenes out is refused until the scenes may be shortened; engine settings land in engine_settings', async () => {
  await controlRequest(stand.base, 'POST', '/__storyboard', {
    films: [{ storyboard_id: 'f1', scenes: [{ uid: 's1', duration: 4 }, { uid: 's2' }, { uid: 's3', duration: 6 }] }],
  });
  await withClient(async (call) => {
    const refused = await call('set_project_settings', { storyboard_id: 'f1', engine: 'swift-motion' });
    assert.equal(refused.isError, true);
    assert.equal(refused.value.error, 'DURATION_OUT_OF_RANGE');
    assert.match(refused.value.detail, /^2 scene\(s\) sit outside the 5\.\.5 s range of swift-motion\./);
    assert.equal((await settingsOf(call)).engine, 'cinema_v2');

    const clamped = await call('set_project_settings', { storyboard_id: 'f1', engine: 'swift-motion', clamp_durations: true });
    assert.equal(clamped.isError, false);
    const settings = await settingsOf(call);
    assert.equal(settings.engine, 'swift-motion');
    assert.equal('clamp_durations' in settings, false);
    const { films } = await controlRequest(stand.base, 'GET', '/__storyboard');
    assert.deepEqual(films[0].scenes.map((scene) => scene.duration), [5, undefined, 5]);

    await call('set_project_settings', { storyboard_id: 'f1', veo_mode: 'fast', audio: true });
    const after = await settingsOf(call);
    assert.deepEqual(after.engine_settings, { motion: 'medium', seed: 7, veo_mode: 'fast', audio: true });
    assert.equal('veo_mode' in after, false);
  });
});

test('a completed suggest_references adds its proposals to the board a read later, once each', async () => {
  await controlRequest(stand.base, 'POST', '/__storyboard', {
    films: [{ storyboard_id: 'f1', board: { slots: [{ name: 'Tram', prompt: 'A tram', asset_type: 'vehicle', scene_indices: [0] }] } }],
    suggestionReads: 1,
  });
  await withClient(async (call) => {
    const boardNames = async () => (await call('read_reference_board', { storyboard_id: 'f1' })).value.slots.map((slot) => slot.name);
    const thread = (await call('storychat_ensure_thread', { storyboard_id: 'f1' })).value.thread_id;
    const run = async (op) => {
      const { turn_id: turn } = (await call('storychat_production_action', {
        thread_id: thread, action: 'suggest_references', parameters: { include_characters: false, user_brief: '' }, op_id: op,
      })).value;
      for (let poll = 0; poll < 3; poll += 1) await call('storychat_turn_status', { turn_id: turn });
    };
    await run('op-1');
    assert.deepEqual(await boardNames(), ['Tram']);
    assert.deepEqual(await boardNames(), ['Tram', 'Flower stall', 'Tram stop']);
    // Proposed again, nothing new; with an empty list steered, nothing at all.
    await run('op-2');
    await boardNames();
    assert.deepEqual(await boardNames(), ['Tram', 'Flower stall', 'Tram stop']);
    await controlRequest(stand.base, 'POST', '/__storyboard', { filmSlots: { f1: [] } });
    assert.deepEqual(await boardNames(), []);
  });
});

test('the firstFrameEngine knob lists the first-frame engine, whose range a switch must fit, and takes it off again', async () => {
  await controlRequest(stand.base, 'POST', '/__storyboard', { films: [{ storyboard_id: 'f1', scenes: [{ duration: 4 }, { duration: 8 }] }] });
  await controlRequest(stand.base, 'POST', '/__storyboard', { firstFrameEngine: { label: 'Grok Imagine', min_duration: 6, max_duration: 10 } });
  await withClient(async (call) => {
    const listed = (await settingsOf(call)).video_providers;
    assert.deepEqual(listed.map((entry) => entry.value), ['cinema_v2', 'swift-motion', 'grok']);
    assert.equal(listed[2].label, 'Grok Imagine');
    const refused = await call('set_project_settings', { storyboard_id: 'f1', engine: 'grok' });
    assert.equal(refused.isError, true);
    assert.match(JSON.stringify(refused.value), /1 scene\(s\) sit outside the 6\.\.10 s range of Grok Imagine/);
    const clamped = await call('set_project_settings', { storyboard_id: 'f1', engine: 'grok', clamp_durations: true });
    assert.equal(clamped.isError, false);
    assert.equal((await settingsOf(call)).engine, 'grok');
  });
  await controlRequest(stand.base, 'POST', '/__storyboard', { firstFrameEngine: null });
  await withClient(async (call) => {
    assert.deepEqual((await settingsOf(call)).video_providers.map((entry) => entry.value), ['cinema_v2', 'swift-motion']);
  });
  const refusal = await controlRequest(stand.base, 'POST', '/__storyboard', { firstFrameEngine: { min_duration: 12, max_duration: 6 } });
  assert.match(refusal.error, /firstFrameEngine takes/);
});
