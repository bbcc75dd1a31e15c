// A new film made by a director from a brief, on the road the program takes: a thread, the creation action followed
// to its end, the film's conversation thread, a priced and then delivered message. The conversation keeps what was
// sent and the director's answer, the production documents carry the brief's settings, and the answer writes a
// script of three scenes; the seeded threads keep their canned transcript. In process on 127.0.0.1.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';

import { controlRequest, startService, stopService, withToolCalls } from './support.mjs';

const KEY = 'test-key-directedfilm-0123';
let server;
let base;
let service;

before(async () => {
  ({ service, server, base } = await startService({ key: KEY }));
});

after(() => stopService({ service, server }));

beforeEach(() => controlRequest(base, 'POST', '/__reset', {}));

function withClient(work) {
  return withToolCalls(`${base}/mcp`, KEY, 'directedfilm-test', work);
}

async function finished(call, turn) {
  for (let polls = 0; polls < 20; polls += 1) {
    const status = (await call('storychat_turn_status', { turn_id: turn })).value.status;
    if (status !== 'queued' && status !== 'running') return status;
  }
  return 'never';
}

// The whole document of a production resource, read piece by piece.
async function documentOf(call, thread, resource) {
  let whole = '';
  let offset = 0;
  for (let pages = 0; pages < 100; pages += 1) {
    const page = await call('storychat_read_production', { thread_id: thread, resource, offset });
    if (page.isError) return page;
    whole += page.value.content;
    if (page.value.next_offset === undefined) return { isError: false, value: JSON.parse(whole) };
    offset = page.value.next_offset;
  }
  throw new Error('endless document');
}

async function makeFilm(call, brief) {
  const draft = (await call('storychat_create_thread', { op_id: 'brief-1.thread' })).value;
  const accepted = (await call('storychat_production_action', {
    thread_id: draft.thread_id, action: 'create_storychat_project', parameters: brief, confirm: true, op_id: 'brief-1.project',
  })).value;
  assert.equal(await finished(call, accepted.turn_id), 'completed');
  let whole = '';
  for (let offset = 0; offset !== undefined;) {
    const page = (await call('storychat_action_result', { turn_id: accepted.turn_id, offset })).value;
    whole += page.content;
    offset = page.next_offset;
  }
  const result = JSON.parse(whole);
  const ensured = (await call('storychat_ensure_thread', { storyboard_id: result.storyboard_id, purpose: 'conversation' })).value;
  return { film: result.storyboard_id, thread: ensured.thread_id };
}

const BRIEF = { topic: 'A lighthouse keeper waits for the last boat.', target_duration: 30, aspect_ratio: '9:16', language: 'de' };

test("a new film's thread keeps the message sent and the director's answer, and the answer writes its script", async () => {
  await withClient(async (call) => {
    const { film, thread } = await makeFilm(call, BRIEF);
    // Before anything is sent: an empty transcript of its own, the brief's settings and no script yet.
    assert.deepEqual((await call('storychat_read_thread', { thread_id: thread })).value.messages, []);
    const settings = await documentOf(call, thread, 'project_settings');
    assert.equal(settings.isError, false, settings.text);
    assert.equal(settings.value.storyboard_id, film);
    assert.equal(settings.value.aspect_ratio, '9:16');
    assert.equal(settings.value.language, 'de');
    assert.equal(settings.value.metadata.target_duration, 30);
    assert.equal((await call('read_scenes', { storyboard_id: film })).value.total, 0);

    const priced = (await call('storychat_send_message', { thread_id: thread, content: BRIEF.topic, op_id: 'brief-1.message' })).value;
    assert.equal(priced.confirm_required, true);
    const sent = (await call('storychat_send_message', {
      thread_id: thread, content: BRIEF.topic, op_id: 'brief-1.message', confirm: true,
    })).value;
    assert.equal(await finished(call, sent.turn_id), 'completed');
    // A repeated delivery of the same op_id adds nothing.
    await call('storychat_send_message', { thread_id: thread, content: BRIEF.topic, op_id: 'brief-1.message', confirm: true });

    const transcript = (await call('storychat_read_thread', { thread_id: thread })).value.messages;
    assert.deepEqual(transcript.map((message) => [message.role, message.content]), [
      ['user', BRIEF.topic],
      ['assistant', 'Here is the plan.  \nScene one opens on rain.'],
    ]);
    const scenes = (await call('read_scenes', { storyboard_id: film })).value;
    assert.equal(scenes.total, 3);
    for (const listed of scenes.scenes) {
      const full = (await call('read_scenes', { storyboard_id: film, detail: 'full', scene: { uid: listed.uid } })).value.scene;
      assert.ok(typeof full.image_prompt === 'string' && full.image_prompt !== '' && typeof full.video_prompt === 'string', JSON.stringify(full));
    }
    assert.deepEqual(scenes.scenes.map((scene) => scene.duration), [10, 10, 10]);
    const project = await documentOf(call, thread, 'project');
    assert.equal(project.value.counts.scenes, 3);
    // The film is the account's newest.
    assert.equal((await call('list_films', {})).value.films[0].storyboard_id, film);
  });
});

test('the older idea and seconds make a film too; seeded threads keep their canned transcript', async () => {
  await withClient(async (call) => {
    const { thread } = await makeFilm(call, { idea: 'Rain on a tin roof.', seconds: 12 });
    const settings = await documentOf(call, thread, 'project_settings');
    assert.equal(settings.value.aspect_ratio, '16:9');
    assert.equal(settings.value.metadata.target_duration, 12);

    // A thread of a film that was not made here answers as before.
    const other = (await call('storychat_ensure_thread', { storyboard_id: 'sb-elsewhere', purpose: 'conversation' })).value;
    const canned = (await call('storychat_read_thread', { thread_id: other.thread_id })).value.messages;
    assert.equal(canned[0].content, 'Make it rain.');
    assert.equal((await documentOf(call, other.thread_id, 'project_settings')).isError, true);
  });
});
