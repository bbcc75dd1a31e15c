// The general chat's tools on the seeded chats: thread pages, renaming and pinning as the list shows them, a
// message priced and then sent once per op_id with its turn answered, and the steered faults (an error result, an
// unreadable result after the tool ran, a lost connection on a read); in process on 127.0.0.1.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';

import { connectClient, controlRequest, startService, stopService, withToolCalls } from './support.mjs';

const KEY = 'test-key-generalchat-0123';
let server;
let base;
let service;

before(async () => {
  ({ service, server, base } = await startService({ key: KEY }));
});

after(() => stopService({ service, server }));

beforeEach(() => controlRequest(base, 'POST', '/__reset', {}));

function withClient(work) {
  return withToolCalls(`${base}/mcp`, KEY, 'generalchat-test', work);
}

test('chat_read pages a chat newest first and knows whether older messages exist', async () => {
  await withClient(async (call) => {
    const newest = (await call('chat_read', { chat_id: 'chat-1', limit: 4 })).value;
    assert.deepEqual(newest.messages.map((message) => message.id), ['c1-m3', 'c1-m4', 'c1-m5', 'c1-m6']);
    assert.equal(newest.has_older, true);
    const older = (await call('chat_read', { chat_id: 'chat-1', limit: 4, before_id: 'c1-m3' })).value;
    assert.deepEqual(older.messages.map((message) => message.id), ['c1-m1', 'c1-m2']);
    assert.equal(older.has_older, false);
    assert.equal((await call('chat_read', { chat_id: 'chat-3' })).value.messages.length, 0);
    assert.equal((await call('chat_read', { chat_id: 'chat-404' })).isError, true);
  });
});

test('renaming, pinning and creating show in the list; a title past 120 characters is refused', async () => {
  await withClient(async (call) => {
    assert.equal((await call('chat_rename', { chat_id: 'chat-2', title: '  Storm at dusk ' })).value.title, 'Storm at dusk');
    assert.equal((await call('chat_rename', { chat_id: 'chat-2', title: 'x'.repeat(121) })).isError, true);
    await call('chat_pin', { chat_id: 'chat-2', pinned: true });
    const created = (await call('chat_create')).value;
    assert.equal(created.title, 'New Chat');
    assert.equal(created.messages, 0);
    const { chats } = (await call('chat_list', { limit: 40, offset: 0 })).value;
    assert.deepEqual(chats.map((each) => [each.chat_id, each.title, each.pinned]), [
      [created.chat_id, 'New Chat', false],
      ['chat-1', 'Harbour ideas', true],
      ['chat-2', 'Storm at dusk', true],
      ['chat-3', 'New Chat', false],
    ]);
  });
});

test('a message costs what the model list offers: nothing on a free model or within the free allowance', async () => {
  await withClient(async (call) => {
    const costs = [];
    for (const model of ['open', 'swift', 'deep']) {
      costs.push((await call('chat_send', { chat_id: 'chat-2', content: 'yes', model })).value.cost_credits);
    }
    assert.deepEqual(costs, [0, 0, 4]);
  });
});

test('a message is priced, then sent once per op_id, and its turn answers at the second read', async () => {
  await withClient(async (call) => {
    const estimate = (await call('chat_send', { chat_id: 'chat-2', content: 'yes', model: 'deep' })).value;
    assert.equal(estimate.cost_credits, 4);
    assert.equal(estimate.typical_high_credits, 9);
    assert.equal(typeof estimate.op_id, 'string');
    const confirmed = { chat_id: 'chat-2', content: 'yes', confirm: true, expected_cost: 4, op_id: estimate.op_id };
    const first = (await call('chat_send', confirmed)).value;
    assert.deepEqual((await call('chat_send', confirmed)).value, first);
    const reading = (await call('chat_read', { chat_id: 'chat-2' })).value;
    assert.equal(reading.turn.status, 'running');
    assert.equal(reading.messages.at(-1).id, first.message_id);
    const answered = (await call('chat_read', { chat_id: 'chat-2' })).value;
    assert.equal(answered.turn.status, 'complete');
    assert.equal(answered.messages.at(-1).role, 'assistant');
    assert.equal(answered.messages.length, 5);
    const shown = await controlRequest(base, 'GET', '/__generalchat');
    assert.equal(shown.sends.length, 1);
    assert.deepEqual(shown.chats.slice(0, 2), ['chat-2', 'chat-1']);
  });
});

test('steered faults: an error result, an unreadable result after the tool ran, a lost read', async () => {
  await controlRequest(base, 'POST', '/__generalchat', { toolErrors: { chat_list: 'The chat list is resting.' }, unreadable: ['chat_pin'] });
  await withClient(async (call) => {
    const refused = await call('chat_list');
    assert.equal(refused.isError, true);
    assert.equal(refused.text, 'The chat list is resting.');
    const pinned = await call('chat_pin', { chat_id: 'chat-3', pinned: true });
    assert.equal(pinned.isError, false);
    assert.equal(pinned.value, undefined);
  });
  const shown = await controlRequest(base, 'GET', '/__generalchat');
  assert.equal(shown.records['chat-3'].pinned, true);

  await controlRequest(base, 'POST', '/__generalchat', { toolErrors: {}, unreadable: [], dropReads: 1 });
  await withClient(async (call) => {
    await assert.rejects(call('chat_read', { chat_id: 'chat-1' }));
  });
  await withClient(async (call) => {
    assert.equal((await call('chat_read', { chat_id: 'chat-1' })).value.messages.length, 6);
  });
  const refusal = await fetch(`${base}/__generalchat`, { method: 'POST', body: JSON.stringify({ toolErrors: { storychat_send_message: 'x' } }) });
  assert.equal(refusal.status, 400);
});

test('older chats page 40 at a time up to 90, a query searches them all, and chat_list can be slowed', async () => {
  await controlRequest(base, 'POST', '/__generalchat', { extraChats: 87, chatListDelayMs: 50 });
  await withClient(async (call) => {
    const pages = [];
    let offset = 0;
    for (;;) {
      const page = (await call('chat_list', { limit: 40, offset })).value;
      pages.push(page.chats.length);
      if (page.next_offset === undefined) break;
      offset = page.next_offset;
    }
    assert.deepEqual(pages, [40, 40, 10]);
    const started = Date.now();
    const found = (await call('chat_list', { limit: 40, offset: 0, query: 'older chat 8' })).value;
    assert.ok(Date.now() - started >= 45);
    assert.deepEqual(found.chats.map((each) => each.title),
      ['Older chat 8', 'Older chat 80', 'Older chat 81', 'Older chat 82', 'Older chat 83', 'Older chat 84',
        'Older chat 85', 'Older chat 86', 'Older chat 87']);
  });
  const refused = await controlRequest(base, 'POST', '/__generalchat', { extraChats: -1 });
  assert.match(refused.error, /extraChats/);
});

test('the dated chats give every section of the list a chat, dated from the time named', async () => {
  const refused = await controlRequest(base, 'POST', '/__generalchat', { datedChats: { now: 'soon' } });
  assert.match(refused.error, /datedChats/);
  await controlRequest(base, 'POST', '/__generalchat', { datedChats: { now: '2026-03-10T12:00:00Z' } });
  await controlRequest(base, 'POST', '/__generalchat', { datedChats: { now: '2026-03-10T12:00:00Z' } });
  await withClient(async (call) => {
    const listed = (await call('chat_list', { limit: 40, offset: 0 })).value.chats;
    const dated = listed.filter((each) => each.chat_id.startsWith('chat-dated-'));
    assert.deepEqual(dated.map((each) => [each.title, each.pinned, each.last_message_at]), [
      ['Opening titles', false, '2026-03-10T12:00:00.000Z'],
      ['Lighthouse sketches', true, '2026-03-09T12:00:00.000Z'],
      ['Wave sounds', false, '2026-03-07T12:00:00.000Z'],
      ['Tide table', false, '2026-03-02T12:00:00.000Z'],
    ]);
    assert.ok(listed.some((each) => each.chat_id === 'chat-1'));
  });
  await controlRequest(base, 'POST', '/__generalchat', { datedChats: false });
  await withClient(async (call) => {
    const ids = (await call('chat_list', { limit: 40, offset: 0 })).value.chats.map((each) => each.chat_id);
    assert.equal(ids.some((id) => id.startsWith('chat-dated-')), false);
  });
});

test('the proposal chat quotes its open proposal from its table, settles it once per op_id and makes its film', async () => {
  await controlRequest(base, 'POST', '/__generalchat', { proposalChat: true });
  await withClient(async (call) => {
    const ask = { chat_id: 'chat-proposal', message_id: 'cp-m2', provider: 'north_star_pro', aspect_ratio: '1:1', resolution: '2k' };
    const quote = (await call('chat_run_proposal', ask)).value;
    assert.equal(quote.cost_credits, 12);
    const confirmed = { ...ask, confirm: true, expected_cost: 12, op_id: quote.op_id };
    const first = (await call('chat_run_proposal', confirmed)).value;
    assert.deepEqual((await call('chat_run_proposal', confirmed)).value, first);
    const thread = (await call('chat_read', { chat_id: 'chat-proposal' })).value.messages;
    const proposal = thread.find((each) => each.id === 'cp-m2').proposal;
    assert.deepEqual([proposal.status, proposal.selected_resolution, proposal.charged_credits], ['accepted', '2k', 12]);
    const made = thread.at(-1);
    assert.equal(made.generation.state, 'completed');
    assert.match(made.images[0].url, /\/media\/seed\/still-1\.png$/);
    const film = (await call('chat_make_film', { chat_id: 'chat-proposal', message_id: 'cp-m4', aspect_ratio: '16:9' })).value;
    assert.equal(typeof film.storyboard_id, 'string');
    const script = (await call('chat_read', { chat_id: 'chat-proposal' })).value.messages.find((each) => each.id === 'cp-m4').script;
    assert.equal(script.storyboard_id, film.storyboard_id);
  });
  const state = await controlRequest(base, 'GET', '/__generalchat');
  assert.equal(state.runs.length, 1);
  await controlRequest(base, 'POST', '/__generalchat', { proposalChat: false });
});

test('the media chat puts a thread of every kind on top of the list, with media under the named base', async () => {
  const refused = await controlRequest(base, 'POST', '/__generalchat', { mediaChat: { mediaBase: 'ftp://x' } });
  assert.match(refused.error, /mediaChat/);
  await controlRequest(base, 'POST', '/__generalchat', { mediaChat: { mediaBase: 'http://127.0.0.1:9' } });
  await withClient(async (call) => {
    const list = (await call('chat_list', { limit: 40, offset: 0 })).value;
    assert.deepEqual(list.chats.map((each) => each.chat_id).slice(0, 2), ['chat-media', 'chat-1']);
    const thread = (await call('chat_read', { chat_id: 'chat-media' })).value.messages;
    const carried = thread.map((message) => Object.keys(message).filter((key) =>
      ['uploaded_images', 'images', 'videos', 'music_url', 'proposal', 'generation', 'script', 'film_handoff'].includes(key)));
    assert.deepEqual(carried, [['uploaded_images'], ['images', 'videos', 'music_url'], [], ['proposal'],
      ['generation', 'images'], [], ['script'], ['film_handoff']]);
    assert.equal(thread[1].images[0].url, 'http://127.0.0.1:9/media/seed/scene-1.png');
  });
  // Again with true: once in the list, its media on the listener the request came to; false takes it away.
  await controlRequest(base, 'POST', '/__generalchat', { mediaChat: true });
  await withClient(async (call) => {
    const ids = (await call('chat_list', { limit: 40, offset: 0 })).value.chats.map((each) => each.chat_id);
    assert.equal(ids.filter((id) => id === 'chat-media').length, 1);
    const thread = (await call('chat_read', { chat_id: 'chat-media' })).value.messages;
    assert.equal(thread[0].uploaded_images[0], `${base}/media/seed/still-2.png`);
  });
  await controlRequest(base, 'POST', '/__generalchat', { mediaChat: false });
  await withClient(async (call) => {
    const ids = (await call('chat_list', { limit: 40, offset: 0 })).value.chats.map((each) => each.chat_id);
    assert.equal(ids.includes('chat-media'), false);
  });
});

test('chat_send estimates as steered, can start the message from the estimate, and a steered turn fails', async () => {
  await controlRequest(base, 'POST', '/__generalchat', { chatEstimate: { cost_credits: 250, typical_high_credits: 320 } });
  await withClient(async (call) => {
    const priced = (await call('chat_send', { chat_id: 'chat-2', content: 'Dear one' })).value;
    assert.equal(priced.cost_credits, 250);
    assert.equal(priced.typical_high_credits, 320);
    assert.ok(priced.op_id);
  });
  await controlRequest(base, 'POST', '/__generalchat', { chatEstimate: {}, chatSendStarted: true, failNextTurn: true });
  await withClient(async (call) => {
    const started = (await call('chat_send', { chat_id: 'chat-2', content: 'Go' })).value;
    assert.equal(started.started, true);
    assert.ok(started.turn_id);
    await call('chat_read', { chat_id: 'chat-2' });
    const read = (await call('chat_read', { chat_id: 'chat-2' })).value;
    assert.deepEqual(read.turn, { id: started.turn_id, status: 'failed', error: 'The model could not answer this time.' });
  });
  const shown = await controlRequest(base, 'GET', '/__generalchat');
  assert.equal(shown.estimates.length, 2);
  assert.equal(shown.sends.length, 1);
  const refused = await controlRequest(base, 'POST', '/__generalchat', { chatEstimate: [1] });
  assert.match(refused.error, /chatEstimate/);
});

test('held estimates wait until let go, and the chat clock dates the messages it writes ahead of this one', async () => {
  await controlRequest(base, 'POST', '/__generalchat', { holdEstimates: true, clockAheadMs: 300000 });
  await withClient(async (call) => {
    const priced = call('chat_send', { chat_id: 'chat-2', content: 'Slowly' });
    while ((await controlRequest(base, 'GET', '/__generalchat')).estimatesWaiting !== 1) {
      await new Promise((resolve) => setImmediate(resolve));
    }
    assert.equal((await controlRequest(base, 'GET', '/__generalchat')).estimates.length, 0, 'not answered while held');
    await controlRequest(base, 'POST', '/__generalchat', { holdEstimates: false });
    const { op_id: opID } = (await priced).value;
    assert.ok(opID);
    const before = Date.now();
    await call('chat_send', { chat_id: 'chat-2', content: 'Slowly', confirm: true, op_id: opID });
    const { messages } = (await call('chat_read', { chat_id: 'chat-2' })).value;
    const written = Date.parse(messages.at(-1).created_at);
    assert.ok(written >= before + 300000 && written < Date.now() + 301000, messages.at(-1).created_at);
  });
  const refused = await controlRequest(base, 'POST', '/__generalchat', { holdEstimates: 'yes' });
  assert.match(refused.error, /holdEstimates/);
});

test('a steered answer carries its text and pictures and hand-off once, with local picture addresses on the listener', async () => {
  await controlRequest(base, 'POST', '/__generalchat', {
    nextAnswer: { content: 'Two **stills**', images: ['/media/seed/scene-1.png', { url: 'https://cdn.example/x.png', media_id: 'gen-x' }], film_handoff: { idea: 'A keeper', title: 'Fog' } },
  });
  await withClient(async (call) => {
    const first = (await call('chat_send', { chat_id: 'chat-2', content: 'Show me', confirm: true, op_id: 'steered-1' })).value;
    await call('chat_read', { chat_id: 'chat-2' });
    const read = (await call('chat_read', { chat_id: 'chat-2' })).value;
    assert.equal(read.turn.id, first.turn_id);
    const answer = read.messages.at(-1);
    assert.equal(answer.content, 'Two **stills**');
    assert.equal(answer.images[0], `${base}/media/seed/scene-1.png`);
    assert.deepEqual(answer.images[1], { url: 'https://cdn.example/x.png', media_id: 'gen-x' });
    assert.deepEqual(answer.film_handoff, { idea: 'A keeper', title: 'Fog' });
    // The next turn is the usual thought again.
    await call('chat_send', { chat_id: 'chat-2', content: 'Again', confirm: true, op_id: 'steered-2' });
    await call('chat_read', { chat_id: 'chat-2' });
    const again = (await call('chat_read', { chat_id: 'chat-2' })).value.messages.at(-1);
    assert.equal(again.content, 'About "Again": here is a thought.');
    assert.equal(again.images, undefined);
  });
  const refused = await controlRequest(base, 'POST', '/__generalchat', { nextAnswer: { images: 'one' } });
  assert.match(refused.error, /nextAnswer/);
});

test('a turn steered to wait for a client tool names the call and answers once the result comes', async () => {
  await controlRequest(base, 'POST', '/__generalchat', { clientToolWait: { chat_id: 'chat-2', name: 'local_files_read', arguments: { path: '../etc/passwd' } } });
  await withClient(async (call) => {
    const waiting = (await call('chat_read', { chat_id: 'chat-2' })).value;
    assert.equal(waiting.turn.status, 'waiting_client');
    const pending = waiting.turn.pending_client_tool;
    assert.deepEqual([pending.name, pending.arguments.path], ['local_files_read', '../etc/passwd']);
    assert.equal(waiting.messages.at(-1).client_tool.call_id, pending.call_id);
    await call('chat_tool_result', { chat_id: 'chat-2', call_id: pending.call_id, result: { text: 'no' }, is_error: true });
    const answered = (await call('chat_read', { chat_id: 'chat-2' })).value;
    assert.equal(answered.turn.status, 'complete');
    assert.equal(answered.messages.at(-1).content, 'Thanks, I have what I needed.');
    // The call's own message says it was answered, and keeps that it failed with its text.
    const record = answered.messages.find((message) => message.client_tool?.call_id === pending.call_id).client_tool;
    assert.deepEqual([record.status, record.is_error, record.result], ['answered', true, { text: 'no' }]);
  });
  const shown = await controlRequest(base, 'GET', '/__generalchat');
  assert.equal(shown.toolResults[0].is_error, true);
});

test('chat_cancel stops a turn waiting for a client tool: the call reads cancelled and takes no result later', async () => {
  await controlRequest(base, 'POST', '/__generalchat', { clientToolWait: { chat_id: 'chat-2', name: 'slow_count', arguments: {} } });
  await withClient(async (call) => {
    const pending = (await call('chat_read', { chat_id: 'chat-2' })).value.turn.pending_client_tool;
    assert.deepEqual((await call('chat_cancel', { chat_id: 'chat-2' })).value, { cancelled: true });
    const stopped = (await call('chat_read', { chat_id: 'chat-2' })).value;
    assert.equal(stopped.turn.status, 'cancelled');
    assert.equal(stopped.turn.pending_client_tool, undefined);
    assert.equal(stopped.messages.find((message) => message.client_tool?.call_id === pending.call_id).client_tool.status, 'cancelled');
    // A result that comes after the stop changes nothing; a second stop has nothing to end.
    assert.deepEqual((await call('chat_tool_result', { chat_id: 'chat-2', call_id: pending.call_id, result: { text: 'late' } })).value,
      { accepted: false });
    const after = (await call('chat_read', { chat_id: 'chat-2' })).value;
    assert.equal(after.turn.status, 'cancelled');
    assert.equal(after.messages.find((message) => message.client_tool?.call_id === pending.call_id).client_tool.status, 'cancelled');
    assert.deepEqual((await call('chat_cancel', { chat_id: 'chat-2' })).value, { cancelled: false });
  });
});

test('the general chat withheld leaves its tools out of sessions opened from then on, until a reset', async () => {
  const toolNames = async (name) => {
    const { client, transport } = await connectClient(`${base}/mcp`, KEY, name);
    try {
      return (await client.listTools()).tools.map((tool) => tool.name);
    } finally {
      await transport.terminateSession().catch(() => {});
      await client.close();
    }
  };
  assert.ok((await toolNames('generalchat-offered')).includes('chat_list'));
  assert.equal((await controlRequest(base, 'POST', '/__generalchat', { offered: 'no' })).error, 'offered must be true or false');
  await controlRequest(base, 'POST', '/__generalchat', { offered: false });
  const withheld = await toolNames('generalchat-withheld');
  assert.ok(!withheld.some((name) => name.startsWith('chat_')));
  assert.ok(withheld.includes('storychat_list_threads'));
  await controlRequest(base, 'POST', '/__reset', {});
  assert.ok((await toolNames('generalchat-reset')).includes('chat_list'));
});

test('a message that asks for a film is answered with the film hand-off card, any other message with a thought', async () => {
  await withClient(async (call) => {
    const answers = [];
    for (const [index, content] of ['Make a film of a lighthouse keeper waiting for the last boat.', 'Plan a short film',
      'Colours for a storm at sea?'].entries()) {
      const chat = (await call('chat_create')).value.chat_id;
      await call('chat_send', { chat_id: chat, content, confirm: true, expected_cost: 4, op_id: `film-ask-${index}` });
      await call('chat_read', { chat_id: chat });
      answers.push((await call('chat_read', { chat_id: chat })).value.messages.at(-1));
    }
    const [film, starter, plain] = answers;
    assert.deepEqual(film.film_handoff, {
      idea: 'A lighthouse keeper waiting for the last boat', title: 'A lighthouse keeper waiting', duration_seconds: 30,
      aspect_ratio: '16:9',
    });
    assert.match(film.content, /\*\*one breath\*\*/);
    assert.equal(starter.film_handoff.idea, 'A short film');
    assert.equal(plain.film_handoff, undefined);
    assert.equal(plain.content, 'About "Colours for a storm at sea?": here is a thought.');
  });
});
