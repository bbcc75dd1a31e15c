// The account's films as the films lists read them: film threads put in place through the workspace control, and a
// film renamed by the free action rename_project, recorded by its op_id and shown in both lists once its turn
// completes; in process on 127.0.0.1.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';

import { FILM_LANGUAGES } from '../src/tools/storyboard.mjs';
import { connectClient, controlRequest, startService, stopService } from './support.mjs';

const KEY = 'test-key-films-0123';
let server;
let base;
let service;

before(async () => {
  ({ service, server, base } = await startService({ key: KEY }));
});

after(() => stopService({ service, server }));

beforeEach(async () => {
  await controlRequest(base, 'POST', '/__reset', {});
  await controlRequest(base, 'POST', '/__storyboard', { films: [{ storyboard_id: 'f1', title: 'Harbour' }] });
  await controlRequest(base, 'POST', '/__workspace', {
    filmThreads: [
      { thread_id: 'th-a', storyboard_id: 'f1', title: 'Harbour', updated_at: '2026-12-10T08:00:00Z', listed: { scenes_count: 3, with_video: 3 } },
      { thread_id: 'th-b', storyboard_id: 'f2', title: '\u00c9t\u00e9', listed: { scenes_count: 2 } },
    ],
  });
});

async function withClient(work) {
  const { client, transport } = await connectClient(`${base}/mcp`, KEY, 'films-test');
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

test('film threads given to the workspace control are listed in their order with their members', async () => {
  await withClient(async (call) => {
    const { threads } = (await call('storychat_list_threads', {})).value;
    assert.deepEqual(threads.map((thread) => [thread.thread_id, thread.title, thread.scenes_count, thread.with_video]),
      [['th-a', 'Harbour', 3, 3], ['th-b', '\u00c9t\u00e9', 2, undefined]]);
    assert.equal(threads[0].updated_at, '2026-12-10T08:00:00Z');
  });
  const refused = await fetch(`${base}/__workspace`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ filmThreads: [{ title: 'no ids' }] }),
  });
  assert.equal(refused.status, 400);
});

test('rename_project renames the film and its thread when its turn completes, once per op_id', async () => {
  await withClient(async (call) => {
    const schema = (await call('storychat_action_schema', { action: 'rename_project' })).value;
    assert.deepEqual(schema.input_schema, { type: 'object', properties: { title: { type: 'string' } }, required: ['title'] });
    const started = await call('storychat_production_action', {
      thread_id: 'th-a', action: 'rename_project', parameters: { title: 'Harbour at Dawn' }, op_id: 'OP-R1',
    });
    const turn = started.value.turn_id;
    assert.equal((await call('storychat_turn_status', { turn_id: turn })).value.status, 'queued');
    assert.equal((await call('storychat_list_threads', {})).value.threads[0].title, 'Harbour');
    assert.equal((await call('storychat_turn_status', { turn_id: turn })).value.status, 'completed');

    const { threads } = (await call('storychat_list_threads', {})).value;
    assert.deepEqual(threads.map((thread) => thread.title), ['Harbour at Dawn', '\u00c9t\u00e9']);
    assert.notEqual(threads[0].updated_at, '2026-12-10T08:00:00Z');
    assert.equal((await call('list_films', {})).value.films[0].title, 'Harbour at Dawn');

    // The same op_id again is a duplicate of the recorded run, not a second rename.
    const repeated = await call('storychat_production_action', {
      thread_id: 'th-a', action: 'rename_project', parameters: { title: 'Harbour at Dawn' }, op_id: 'OP-R1',
    });
    assert.equal(repeated.isError, true);
    assert.equal(repeated.value.error, 'DUPLICATE');
    const { runs } = await controlRequest(base, 'GET', '/__storychat-actions');
    assert.deepEqual(Object.keys(runs), ['OP-R1']);
    assert.deepEqual(runs['OP-R1'].parameters, { title: 'Harbour at Dawn' });
  });
});

test('a priced create_film quotes first and makes one film per op_id, charged once; a free one makes it at once', async () => {
  await controlRequest(base, 'POST', '/__storyboard', { createCost: 25 });
  const balanceBefore = (await controlRequest(base, 'GET', '/__billing')).balance;
  await withClient(async (call) => {
    const quote = (await call('create_film', { op_id: 'film-handoff-m1', idea: 'Harbour' })).value;
    assert.deepEqual(quote, { confirm_required: true, cost_credits: 25, op_id: 'film-handoff-m1' });
    const short = await call('create_film', { op_id: 'film-handoff-m1', confirm: true, expected_cost: 20 });
    assert.equal(short.isError, true);
    const made = (await call('create_film', { op_id: 'film-handoff-m1', confirm: true, expected_cost: 25 })).value;
    const again = (await call('create_film', { op_id: 'film-handoff-m1' })).value;
    assert.equal(again.storyboard_id, made.storyboard_id);
  });
  const shown = await controlRequest(base, 'GET', '/__storyboard');
  assert.equal(shown.creations.length, 1);
  assert.equal(shown.creations[0].expected_cost, 25);
  // The repeat under the same op_id charged nothing.
  assert.deepEqual(shown.creationCharges, [{ op_id: 'film-handoff-m1', charged: 25 }]);
  assert.equal((await controlRequest(base, 'GET', '/__billing')).balance, balanceBefore - 25);

  await controlRequest(base, 'POST', '/__storyboard', { createCost: null });
  await withClient(async (call) => {
    assert.ok((await call('create_film', { op_id: 'free-1' })).value.storyboard_id);
  });
  const refused = await fetch(`${base}/__storyboard`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ createCost: 'a lot' }),
  });
  assert.equal(refused.status, 400);
});

test('a confirmed create_film the balance does not cover is refused, and its op_id is answered so again', async () => {
  await controlRequest(base, 'POST', '/__storyboard', { createCost: 25 });
  const before = (await controlRequest(base, 'GET', '/__billing')).balance;
  await controlRequest(base, 'POST', '/__billing', { balance: 10 });
  await withClient(async (call) => {
    const refused = await call('create_film', { op_id: 'film-short-1', idea: 'Harbour', confirm: true, expected_cost: 25 });
    assert.equal(refused.isError, true);
    assert.equal(refused.value.error, 'INSUFFICIENT_CREDITS');
    await controlRequest(base, 'POST', '/__billing', { balance: 100 });
    const repeated = await call('create_film', { op_id: 'film-short-1', idea: 'Harbour', confirm: true, expected_cost: 25 });
    assert.equal(repeated.value.error, 'INSUFFICIENT_CREDITS');
    const made = await call('create_film', { op_id: 'film-short-2', idea: 'Harbour', confirm: true, expected_cost: 25 });
    assert.notEqual(made.isError, true);
  });
  const shown = await controlRequest(base, 'GET', '/__storyboard');
  assert.deepEqual(shown.creationCharges.map((charge) => charge.op_id).slice(-1), ['film-short-2']);
  await controlRequest(base, 'POST', '/__billing', { balance: before });
});

test('create_film with a script being written leaves the film writing, adds its scenes, or fails by the switch', async () => {
  // A writer that takes ten minutes a scene: the film stays writing and empty.
  await controlRequest(base, 'POST', '/__storyboard', { scriptWriting: { scenes: 2, everyMs: 600000 } });
  await withClient(async (call) => {
    const made = (await call('create_film', { op_id: 'slow-1', title: 'Night Radio' })).value;
    assert.equal(made.writing_started, true);
    const status = (await call('film_status', { storyboard_id: String(made.storyboard_id) })).value;
    assert.equal(status.status, 'writing');
    assert.equal(status.counts.scenes, 0);
    // The same op_id names the same film and starts nothing more.
    assert.deepEqual((await call('create_film', { op_id: 'slow-1' })).value, { storyboard_id: made.storyboard_id, writing_started: false });
  });
  // A writer of a scene a millisecond: by the next read the script is written (ready one step after its last
  // scene), with its cast.
  await controlRequest(base, 'POST', '/__storyboard', { scriptWriting: { scenes: 3, everyMs: 1 } });
  await withClient(async (call) => {
    const made = (await call('create_film', { op_id: 'fast-1', title: 'Night Radio' })).value;
    await new Promise((resolve) => setTimeout(resolve, 20));
    const id = String(made.storyboard_id);
    assert.equal((await call('film_status', { storyboard_id: id })).value.status, 'ready');
    const scenes = (await call('read_scenes', { storyboard_id: id })).value.scenes;
    assert.deepEqual(scenes.map((scene) => scene.pos), [0, 1, 2]);
    assert.deepEqual((await call('read_characters', { storyboard_id: id })).value.characters.map((each) => each.name), ['Iris', 'Jon']);
  });
  // The failure switch: the film fails without a scene, its settings naming the reason when one is given.
  await controlRequest(base, 'POST', '/__storyboard', { scriptWriting: { scenes: 3, everyMs: 1, fail: true, error: 'Too short.' } });
  await withClient(async (call) => {
    const made = (await call('create_film', { op_id: 'failing-1' })).value;
    await new Promise((resolve) => setTimeout(resolve, 20));
    const status = (await call('film_status', { storyboard_id: String(made.storyboard_id) })).value;
    assert.equal(status.status, 'failed');
    assert.equal(status.counts.scenes, 0);
    const thread = (await call('storychat_ensure_thread', { storyboard_id: String(made.storyboard_id) })).value.thread_id;
    const page = (await call('storychat_read_production', { thread_id: thread, resource: 'project_settings' })).value;
    assert.equal(JSON.parse(page.content).metadata.error, 'Too short.');
  });
  const refused = await fetch(`${base}/__storyboard`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ scriptWriting: { scenes: 1.5 } }),
  });
  assert.equal(refused.status, 400);
});

test('a film grows to the scene count asked for, and is cut back to it', async () => {
  await withClient(async (call) => {
    const film = 'f1';
    await controlRequest(base, 'POST', '/__storyboard', { filmScenes: { [film]: 200 } });
    const grown = (await call('read_scenes', { storyboard_id: String(film), limit: 60, offset: 180 })).value.scenes;
    assert.equal(grown.length, 20);
    assert.equal(grown[19].pos, 199);
    assert.equal(new Set(grown.map((scene) => scene.uid)).size, 20);
    await controlRequest(base, 'POST', '/__storyboard', { filmScenes: { [film]: 2 } });
    assert.equal((await call('read_scenes', { storyboard_id: String(film) })).value.scenes.length, 2);
  });
  const refused = await fetch(`${base}/__storyboard`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ filmScenes: { nope: 3 } }),
  });
  assert.equal(refused.status, 400);
});

test('a film hand-off given to a chat message reads as made once chat_make_film links it', async () => {
  const handoff = { title: 'Harbour', idea: 'A harbour at dawn.', duration_seconds: 45 };
  await controlRequest(base, 'POST', '/__generalchat', { filmHandoff: { chat_id: 'chat-1', message_id: 'c1-m6', handoff } });
  await withClient(async (call) => {
    const before = (await call('chat_read', { chat_id: 'chat-1' })).value.messages.find((message) => message.id === 'c1-m6');
    assert.deepEqual(before.film_handoff, handoff);
    await call('chat_make_film', { chat_id: 'chat-1', message_id: 'c1-m6', storyboard_id: '1000', mode: 'storyboard' });
    const after = (await call('chat_read', { chat_id: 'chat-1' })).value.messages.find((message) => message.id === 'c1-m6');
    assert.deepEqual(after.film_handoff, { ...handoff, status: 'made', storyboard_id: '1000', mode: 'storyboard' });
  });
  const refused = await fetch(`${base}/__generalchat`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ filmHandoff: { chat_id: 'chat-1', message_id: 'nope', handoff } }),
  });
  assert.equal(refused.status, 400);
});

test('create_film advertises the languages of new films as its schema enum', async () => {
  const { client, transport } = await connectClient(`${base}/mcp`, KEY, 'films-languages-test');
  try {
    const { tools } = await client.listTools();
    const language = tools.find((tool) => tool.name === 'create_film').inputSchema.properties.language;
    assert.deepEqual(language.enum, FILM_LANGUAGES);
    assert.ok(FILM_LANGUAGES.includes('de') && FILM_LANGUAGES.includes('ru'));
  } finally {
    await transport.terminateSession().catch(() => {});
    await client.close();
  }
});

test('film worlds: listed in the shape asked for, a world read with its entries, linked and made by free actions', async () => {
  await controlRequest(base, 'POST', '/__film-worlds', {
    worlds: [
      { id: 'w1', name: 'Harbour', entries: [{ id: 'e1', name: 'Ada', kind: 'character', current_url: 'https://cdn.vemaris.com/ada.png', locked: true }] },
      { id: 'w2', name: 'Orchard' },
    ],
  });
  await withClient(async (call) => {
    const thread = (await call('storychat_ensure_thread', { storyboard_id: 'f1' })).value.thread_id;
    const read = async (resource, extra = {}) =>
      JSON.parse((await call('storychat_read_production', { thread_id: thread, resource, offset: 0, ...extra })).value.content);
    const names = (list) => list.map((world) => world.name);
    assert.deepEqual(names(await read('film_worlds')), ['Harbour', 'Orchard']);
    for (const shape of ['rows', 'items']) {
      await controlRequest(base, 'POST', '/__film-worlds', { shape });
      assert.deepEqual(names((await read('film_worlds'))[shape]), ['Harbour', 'Orchard']);
    }
    assert.deepEqual((await read('film_board', { id: 'w1' })).items.map((entry) => entry.name), ['Ada']);
    assert.deepEqual((await read('film_board', { id: 'gone' })).items, []);
    assert.equal((await read('project_settings')).metadata.film_world_id, undefined);

    for (const [action, parameters] of [['film_world_link', { film_world_id: 'w2' }], ['film_world_save', { name: 'Pier' }]]) {
      const schema = (await call('storychat_action_schema', { action })).value.input_schema;
      assert.deepEqual(schema.required, Object.keys(parameters));
      const turn = (await call('storychat_production_action', { thread_id: thread, action, parameters, op_id: `OP-${action}` })).value.turn_id;
      await call('storychat_turn_status', { turn_id: turn });
      assert.equal((await call('storychat_turn_status', { turn_id: turn })).value.status, 'completed');
    }
    assert.equal((await read('project_settings')).metadata.film_world_id, 'w2');
    assert.deepEqual(names((await read('film_worlds')).items), ['Harbour', 'Orchard', 'Pier']);
  });
  const refused = await fetch(`${base}/__film-worlds`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ shape: 'table' }),
  });
  assert.equal(refused.status, 400);
});

test('a lost reply of create_film still makes its film, and the same op_id asked again hands it back', async () => {
  await controlRequest(base, 'POST', '/__storyboard', { createCost: null, faults: { create_film: { lostReplies: 1 } } });
  await withClient(async (call) => {
    const lost = await call('create_film', { op_id: 'lost-1', title: 'Fog' });
    assert.equal(lost.isError, true);
    const again = (await call('create_film', { op_id: 'lost-1', title: 'Fog' })).value;
    assert.ok(again.storyboard_id);
  });
  const shown = await controlRequest(base, 'GET', '/__storyboard');
  assert.equal(shown.creations.length, 1);
  assert.equal(shown.faults.create_film.lostReplies, 0);
});
