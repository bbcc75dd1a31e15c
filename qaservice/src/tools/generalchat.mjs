// The general chat's thirteen service tools and the analytics tool app_event.
// - chat_models offers four models (one free, one for subscribers) and a weekly free chat.
// - Three seeded chats: "Harbour ideas" (pinned, six messages, the person's "yes" among them), "Storm palette"
//   (three messages) and an untouched new one. chat_list pages through them (limit, offset, title query), newest
//   first; chat_read reads a chat's newest messages oldest first (limit, default 60; before_id for older ones) with
//   has_older and the chat's turn; chat_create puts a new chat on top; chat_rename (at most 120 characters) and
//   chat_pin change one; chat_delete answers after a delay longer than the quit waits (3.5 s unless steered).
// - chat_send without confirm prices a message (cost_credits, typical_high_credits, a new op_id each time); with
//   confirm it adds the person's message and a running turn, once per op_id (a repeat answers as the first time);
//   the turn completes with the chat model's answer at the second chat_read after it. chat_cancel stops it, running
//   or waiting for a call on the person's computer (that call's message then reads cancelled and takes no result).
// - chat_tool_result answers the call the turn waits for; the call's message keeps its text and whether it failed.
// - chat_run_proposal quotes (cost_credits, op_id) and, confirmed, starts one run per op_id; chat_make_film,
//   chat_tool_result and chat_connection_status are recorded.
// - app_event declares install_token or not, or is not offered at all (sessions opened from then on); the general
//   chat itself can be withheld the same way.
// Test faults per tool: an error result with a text, an unreadable (non-JSON) result after the tool ran, and lost
// connections on the next reads (chat_models, chat_list, chat_read) or writes (the others): the tool runs, its answer
// never arrives. Steered through the loopback route POST /__generalchat; back to defaults on /__reset.
import { z } from 'zod';

import { featureControlRoute, SteeringRefusal } from '../control.mjs';
import { broadcastToChat, setChatOwnership } from '../cable.mjs';
import { SEED_FILM_ID } from '../seed.mjs';
import { seededMediaBase } from './storyboard.mjs';

const chat = {};

const CHAT_TOOLS = [
  'chat_models', 'chat_list', 'chat_read', 'chat_create', 'chat_rename', 'chat_pin', 'chat_delete', 'chat_send',
  'chat_run_proposal', 'chat_make_film', 'chat_tool_result', 'chat_cancel', 'chat_connection_status',
];
const CHAT_READS = ['chat_models', 'chat_list', 'chat_read'];
const MAX_TITLE = 120;

const chatModels = {
  models: [
    { id: 'swift', label: 'Swift', provider: 'openai', credits_per_message_estimate: 1, typical_high_credits: 2, tier: 'fast' },
    { id: 'deep', label: 'Deep', provider: 'anthropic', default: true, credits_per_message_estimate: 4, credits_per_message_high: 9, tier: 'best' },
    { id: 'open', label: 'Open', provider: 'mistral', free: true },
    { id: 'pro', label: 'Pro', provider: 'gemini', requires_subscription: true, credits_per_message_estimate: '12', tier: 'Best' },
  ],
  free_chat: { model: 'swift', weekly_tokens: 200000, tokens_left: 150000, resets_at: '2026-03-16T00:00:00.000Z', subscriber: false },
  default: 'deep',
};

function seededMessage(id, role, content, created_at) {
  return { id, role, content, created_at };
}

// The seeded chats, newest first.
function seededChats() {
  return [
    {
      chat_id: 'chat-1',
      title: 'Harbour ideas',
      pinned: true,
      messages: [
        seededMessage('c1-m1', 'user', 'Ideas for a short film set in a harbour at dawn?', '2026-02-03T18:10:00Z'),
        seededMessage('c1-m2', 'assistant', 'A fisherman\'s daughter finds a bottle with a map in the nets. **Quiet**, blue light, gulls.', '2026-02-03T18:10:05Z'),
        seededMessage('c1-m3', 'user', 'Make it quieter, no dialogue.', '2026-02-03T18:15:00Z'),
        seededMessage('c1-m4', 'assistant', 'Then the sea does the talking. Shall I write the scene list?', '2026-02-03T18:15:06Z'),
        seededMessage('c1-m5', 'user', 'yes', '2026-02-03T18:19:50Z'),
        seededMessage('c1-m6', 'assistant', '1. Fog over the pier\n2. Nets hauled in\n3. The bottle\n4. The map at sunrise', '2026-02-03T18:20:00.250Z'),
      ],
    },
    {
      chat_id: 'chat-2',
      title: 'Storm palette',
      pinned: false,
      messages: [
        seededMessage('c2-m1', 'user', 'Colours for a storm at sea?', '2026-02-02T08:59:00Z'),
        seededMessage('c2-m2', 'assistant', 'Slate, bruised violet and a thin line of sodium orange on the horizon.', '2026-02-02T08:59:40Z'),
        seededMessage('c2-m3', 'user', 'Lovely, thanks.', '2026-02-02T09:00:00Z'),
      ],
    },
    { chat_id: 'chat-3', title: 'New Chat', pinned: false, messages: [] },
  ];
}

function resetChat() {
  // A reset starts a new state: a deletion still waiting from before it must not reach the new one.
  chat.generation = (chat.generation ?? 0) + 1;
  chat.records = new Map(seededChats().map((record) => [record.chat_id, record]));
  // The ids of the chats still there, in the list's order (newest first).
  chat.chats = [...chat.records.keys()];
  chat.nextNumber = 1;
  chat.deleteDelayMs = 3500;
  // Whether app_event declares install_token in sessions opened from now on.
  chat.appEventDeclaresToken = true;
  // "accept", or "missing" (not offered: a call gets the server's answer for a tool that does not exist).
  chat.appEventMode = 'accept';
  // Whether the general chat's tools are in the tool list of sessions opened from now on.
  chat.offered = true;
  chat.batches = [];
  chat.links = [];
  // Confirmed sends and runs by op_id, with what they answered.
  chat.sends = [];
  // Every chat_send without confirm, as asked; the steered estimate (undefined: the model's price) and start.
  chat.estimates = [];
  chat.chatEstimate = undefined;
  chat.chatSendStarted = false;
  chat.failNextTurn = false;
  // What the next admitted turn answers instead of its thought: its text and what its message carries besides.
  chat.nextAnswer = undefined;
  chat.sendsByOp = new Map();
  chat.runs = [];
  chat.runsByOp = new Map();
  chat.toolResults = [];
  chat.cancels = [];
  chat.connectionReports = [];
  // Faults: tool name -> error text; tool names answered unreadably; lost connections still to come.
  chat.toolErrors = {};
  chat.unreadable = [];
  chat.dropReads = 0;
  chat.dropWrites = 0;
  // How long chat_list waits before it answers.
  chat.chatListDelayMs = 0;
  // How far ahead of this machine's clock the chat's clock is: the dates of the messages it writes from then on.
  chat.clockAheadMs = 0;
  // While held, every chat_send without confirm waits (and answers once let go); a reset lets the waiting ones go.
  chat.releaseEstimates?.();
  chat.estimatesHeld = false;
  chat.estimatesWaiting = 0;
  chat.estimateRelease = Promise.resolve();
  chat.releaseEstimates = undefined;
}

// The time the chat's clock shows now, as messages are dated.
function chatNow() {
  return new Date(Date.now() + chat.clockAheadMs).toISOString();
}

function holdEstimates(held) {
  if (held === chat.estimatesHeld) return;
  chat.estimatesHeld = held;
  if (held) {
    chat.estimateRelease = new Promise((resolve) => { chat.releaseEstimates = resolve; });
  } else {
    chat.releaseEstimates?.();
    chat.releaseEstimates = undefined;
  }
}
resetChat();

// A chat of every kind a thread shows, on top of the list: the person's message with an attached picture, an answer
// in Markdown with a picture grid, a clip and a sound, a proposal with the finished generation it made, a film script
// and a film hand-off. Its media are the seed's fixtures under `mediaBase`.
function addMediaChat(mediaBase) {
  const media = (file) => `${mediaBase}/media/seed/${file}`;
  const record = {
    chat_id: 'chat-media',
    title: 'Harbour pictures',
    pinned: false,
    messages: [
      { ...seededMessage('cm-m1', 'user', 'Pictures of the harbour at dawn, like this one?', '2026-02-04T09:00:00Z'), uploaded_images: [media('still-2.png')] },
      {
        ...seededMessage('cm-m2', 'assistant', 'Here are **two stills** of the harbour:\n\n- fog over the pier\n- the first light on the nets\n\nAnd a short clip with its theme.', '2026-02-04T09:00:20Z'),
        images: [{ url: media('scene-1.png'), media_id: 'gen-seed-1' }, media('scene-2.png')],
        videos: [{ url: media('scene-4.mp4'), media_id: 'gen-seed-4' }],
        music_url: media('music.mp3'),
      },
      seededMessage('cm-m3', 'user', 'Make the lighthouse, tall.', '2026-02-04T09:02:00Z'),
      {
        ...seededMessage('cm-m4', 'assistant', 'I can make this picture:', '2026-02-04T09:02:10Z'),
        proposal: {
          kind: 'image', prompt: 'A tall lighthouse at dawn, fog rolling over the rocks', status: 'accepted',
          selected_provider: 'north_star_pro', selected_aspect_ratio: '9:16', charged_credits: 4,
          providers: [{ id: 'north_star_pro', name: 'North Star Pro', aspect_ratios: ['9:16', '1:1'], quotes: { '1k': { '9:16': 4, '1:1': 4 } } }],
        },
      },
      {
        ...seededMessage('cm-m5', 'assistant', '', '2026-02-04T09:02:40Z'),
        generation: { kind: 'image', state: 'completed', aspect_ratio: '9:16', provider: 'north_star_pro' },
        images: [{ url: media('still-1.png'), media_id: 'gen-seed-3' }],
      },
      seededMessage('cm-m6', 'user', 'Write it as a short film.', '2026-02-04T09:04:00Z'),
      {
        ...seededMessage('cm-m7', 'assistant', 'A script in three scenes:', '2026-02-04T09:04:30Z'),
        script: {
          title: 'The last boat', aspect_ratio: '16:9', style: 'cinematic',
          characters: [{ name: 'Ada', description: 'The lighthouse keeper.' }],
          scenes: [
            { index: 1, image_prompt: 'Fog over the pier at dawn', dialogue: ['Ada: Not yet.'], duration: 4 },
            { index: 2, image_prompt: 'The lamp turns in the fog', dialogue: [], duration: 4 },
            { index: 3, image_prompt: 'The last boat comes home', dialogue: ['Ada: There you are.'], duration: 5 },
          ],
        },
      },
      {
        ...seededMessage('cm-m8', 'assistant', 'Shall I make it a film with a director?', '2026-02-04T09:05:00Z'),
        film_handoff: { idea: 'A lighthouse keeper waits in the fog for the last boat.', title: 'The last boat', duration_seconds: 30, aspect_ratio: '16:9' },
        charged_credits: 2,
      },
    ],
  };
  chat.records.set(record.chat_id, record);
  if (!chat.chats.includes(record.chat_id)) chat.chats.unshift(record.chat_id);
}

// A chat whose answers wait on the person, on top of the list: a proposal still open (two engines with their quotes
// by resolution and shape) and a film script not made yet. Its confirmed run settles the proposal and adds the
// finished picture (the seed's fixture under `mediaBase`); making the film names the seeded film.
function addProposalChat(mediaBase, price) {
  const record = {
    chat_id: 'chat-proposal',
    title: 'Lighthouse at dawn',
    pinned: false,
    mediaBase,
    messages: [
      seededMessage('cp-m1', 'user', 'Make a picture of the lighthouse at dawn.', '2026-02-05T10:00:00Z'),
      {
        ...seededMessage('cp-m2', 'assistant', 'I can make this picture:', '2026-02-05T10:00:10Z'),
        proposal: {
          kind: 'image', prompt: 'A tall lighthouse at dawn, fog rolling over the rocks', status: 'pending',
          recommended_provider: 'north_star_pro',
          providers: [
            {
              id: 'north_star_pro', name: 'North Star Pro', hint: 'Sharp detail',
              aspect_ratios: ['9:16', '16:9', '1:1', '4:3'], resolutions: ['1k', '2k'], recommended_aspect_ratio: '16:9',
              quotes_by_resolution: { '1k': { '9:16': 8, '16:9': 8, '1:1': 6, '4:3': 8 }, '2k': { '9:16': 14, '16:9': 14, '1:1': 12, '4:3': 14 } },
            },
            {
              id: 'ember', name: 'Ember', aspect_ratios: ['1:1', '16:9'], resolutions: ['1k'],
              quotes_by_resolution: { '1k': { '1:1': 3, '16:9': 3 } },
            },
          ],
        },
      },
      seededMessage('cp-m3', 'user', 'And write it as a short film.', '2026-02-05T10:02:00Z'),
      {
        ...seededMessage('cp-m4', 'assistant', 'A script in two scenes:', '2026-02-05T10:02:30Z'),
        script: {
          title: 'Dawn watch', aspect_ratio: '16:9',
          scenes: [
            { index: 1, image_prompt: 'The lamp dims as the sun comes up', dialogue: ['Ada: Morning, old friend.'] },
            { index: 2, image_prompt: 'Boats leave the harbour in the fog', dialogue: [] },
          ],
        },
      },
    ],
  };
  // Every engine, resolution and shape at one price when asked (a price with a fraction, say).
  if (price !== undefined) {
    for (const provider of record.messages[1].proposal.providers) {
      for (const shapes of Object.values(provider.quotes_by_resolution)) {
        for (const shape of Object.keys(shapes)) shapes[shape] = price;
      }
    }
  }
  chat.records.set(record.chat_id, record);
  if (!chat.chats.includes(record.chat_id)) chat.chats.unshift(record.chat_id);
}

// The price of a proposal's run: its quote for the engine, resolution and shape asked for when it names one, else 8.
function proposalQuote(record, args) {
  const proposal = record.messages.find((each) => each.id === args.message_id)?.proposal;
  const provider = proposal?.providers?.find((each) => each.id === args.provider);
  const quoted = provider?.quotes_by_resolution?.[args.resolution]?.[args.aspect_ratio];
  return typeof quoted === 'number' ? quoted : 8;
}

// A confirmed run of an open proposal settles it and adds its finished picture after the thread's messages.
function settleProposal(record, args, cost) {
  const message = record.messages.find((each) => each.id === args.message_id);
  if (!message?.proposal || !record.mediaBase || message.proposal.status !== 'pending') return;
  message.proposal = {
    ...message.proposal, status: 'accepted', selected_provider: args.provider, selected_aspect_ratio: args.aspect_ratio,
    selected_resolution: args.resolution, charged_credits: cost,
  };
  record.messages.push({
    id: nextID('msg'), role: 'assistant', content: '', created_at: chatNow(),
    generation: { kind: 'image', state: 'completed', aspect_ratio: args.aspect_ratio, provider: args.provider },
    images: [{ url: `${record.mediaBase}/media/seed/still-1.png`, media_id: nextID('gen-proposal') }],
  });
}

// Chats dated from `now` (an ISO time) so that every section of the list has one: "Opening titles" today,
// "Lighthouse sketches" pinned with its last message yesterday, "Wave sounds" three days ago and "Tide table"
// eight days ago. Put on top of the list, newest first; `removeDatedChats` takes them away.
const DATED_CHATS = [
  { id: 'chat-dated-today', title: 'Opening titles', days: 0, pinned: false, text: 'Titles over the first shot?' },
  { id: 'chat-dated-yesterday', title: 'Lighthouse sketches', days: 1, pinned: true, text: 'A tall lighthouse at dusk' },
  { id: 'chat-dated-week', title: 'Wave sounds', days: 3, pinned: false, text: 'Sounds of waves on shingle' },
  { id: 'chat-dated-older', title: 'Tide table', days: 8, pinned: false, text: 'When is the tide lowest?' },
];

function removeDatedChats() {
  for (const { id } of DATED_CHATS) chat.records.delete(id);
  chat.chats = chat.chats.filter((id) => !DATED_CHATS.some((dated) => dated.id === id));
}

function addDatedChats(now) {
  removeDatedChats();
  const at = (days) => new Date(now.getTime() - days * 24 * 3600 * 1000).toISOString();
  for (const dated of DATED_CHATS) {
    chat.records.set(dated.id, {
      chat_id: dated.id,
      title: dated.title,
      pinned: dated.pinned,
      messages: [seededMessage(`${dated.id}-m1`, 'user', dated.text, at(dated.days))],
    });
  }
  chat.chats = [...DATED_CHATS.map((dated) => dated.id), ...chat.chats];
}

// Older chats after the seeded ones, for paging: "Older chat N" (N from 1, newest first), one message each.
function addOlderChats(count) {
  const start = chat.chats.filter((id) => id.startsWith('chat-older-')).length;
  for (let index = start + 1; index <= start + count; index++) {
    const id = `chat-older-${index}`;
    const day = String(1 + (index % 28)).padStart(2, '0');
    chat.records.set(id, {
      chat_id: id,
      title: `Older chat ${index}`,
      pinned: false,
      messages: [seededMessage(`${id}-m1`, 'user', `Question number ${index}`, `2026-01-${day}T12:00:00Z`)],
    });
    chat.chats.push(id);
  }
}
// A message that asks for a film ("make a film of …", "plan a short film", "shoot a movie about …") is answered with
// the film hand-off card, as the service answers it: the idea in the person's words, its first four words for a
// working title, 30 seconds in
// 16:9, and one of the seed's pictures when this stand-in serves them (`mediaBase`).
const FILM_REQUEST = /\b(make|plan|shoot|create|turn)\b[^.!?]*\b(film|movie)\b/i;

export function filmHandoffAnswer(content, mediaBase) {
  if (typeof content !== 'string' || !FILM_REQUEST.test(content)) return undefined;
  const idea = content.trim().replace(/^(please\s+)?(make|plan|shoot|create)\s+(me\s+)?(a|an|the)?\s*(short\s+)?(film|movie)(\s+(of|about|with))?\s*/i, '').replace(/[.!?]+$/, '');
  const told = idea === '' ? 'A short film' : idea.charAt(0).toUpperCase() + idea.slice(1);
  const title = told.split(/\s+/).slice(0, 4).join(' ');
  const answer = {
    content: `A film in **one breath**: ${told.charAt(0).toLowerCase() + told.slice(1)}.\n\nShall I make it a film with a director?`,
    film_handoff: { idea: told, title, duration_seconds: 30, aspect_ratio: '16:9' },
  };
  if (mediaBase) answer.images = [{ url: `${mediaBase}/media/seed/scene-1.png`, media_id: 'gen-seed-1' }];
  return answer;
}

// The chat socket confirms subscriptions only for the account's chats.
setChatOwnership((chatID) => chat.records.has(chatID) && chat.chats.includes(chatID));

function text(value) {
  return { content: [{ type: 'text', text: JSON.stringify(value) }] };
}

function toolError(message) {
  return { content: [{ type: 'text', text: message }], isError: true };
}

function nextID(prefix) {
  return `${prefix}-${chat.nextNumber++}`;
}

function summary(record) {
  const last = record.messages.at(-1);
  const listed = { chat_id: record.chat_id, title: record.title, pinned: record.pinned, messages: record.messages.length };
  if (last) listed.last_message_at = last.created_at;
  return listed;
}

// The turn as chat_read shows it; a running one completes with its answer at its second read.
function readTurn(record) {
  const turn = record.turn;
  if (!turn) return undefined;
  if (turn.status === 'waiting_client') {
    return { id: turn.id, status: turn.status, pending_client_tool: turn.pending };
  }
  if (turn.status === 'running') {
    if (turn.readsBeforeAnswer > 0) {
      turn.readsBeforeAnswer--;
    } else if (turn.fails) {
      turn.status = 'failed';
      turn.error = turn.fails;
    } else {
      turn.status = 'complete';
      record.messages.push({ ...turn.carried, id: nextID('msg'), role: 'assistant', content: turn.answer, created_at: chatNow() });
    }
  }
  return turn.error ? { id: turn.id, status: turn.status, error: turn.error } : { id: turn.id, status: turn.status };
}

// What the chat socket's subscribers of the chat hear while a turn runs: the answer in app deltas, one web delta
// numbered above 1 (web numbering carries on across turns), a refresh, and the end of the turn.
function streamTurn(chatID, turn) {
  const pieces = turn.answer.match(/.{1,8}/gsu) ?? [];
  const events = pieces.map((piece, index) => ({ type: 'delta', turn_id: turn.id, seq: index + 1, text: piece, source: 'app' }));
  events.push({ type: 'delta', turn_id: turn.id, seq: 7, text: '', source: 'web' });
  events.push({ type: 'refresh', turn_id: turn.id, seq: pieces.length + 1, reason: 'tool' });
  events.push({ type: 'finished', turn_id: turn.id, seq: pieces.length + 2, status: 'complete' });
  setImmediate(() => {
    for (const event of events) broadcastToChat(chatID, event);
  });
}

function moveToTop(chatID) {
  chat.chats = [chatID, ...chat.chats.filter((id) => id !== chatID)];
}

function modelPrice(modelID) {
  const model = chatModels.models.find((each) => each.id === (modelID ?? chatModels.default)) ?? chatModels.models[1];
  if (model.free) return { cost_credits: 0 };
  // The weekly free allowance covers its model while tokens are left, as the model list says.
  const allowance = chatModels.free_chat;
  if (allowance && allowance.model === model.id && Number(allowance.tokens_left) > 0) return { cost_credits: 0 };
  const low = Number(model.credits_per_message_estimate ?? 1);
  const high = Number(model.credits_per_message_high ?? model.typical_high_credits ?? low);
  return { cost_credits: low, typical_high_credits: high };
}

export function register(server, { state }) {
  if (!state.generalChatResetHooked) {
    state.generalChatResetHooked = true;
    state.onReset(resetChat);
    state.dropAnswersWhen((body) => {
      const name = body?.method === 'tools/call' ? body.params?.name : undefined;
      if (!CHAT_TOOLS.includes(name)) return false;
      const counter = CHAT_READS.includes(name) ? 'dropReads' : 'dropWrites';
      if (chat[counter] <= 0) return false;
      chat[counter]--;
      return true;
    });
  }

  // Every chat tool answers the steered faults first: an error without running, or garbage after running. Withheld
  // ("offered": false), none is in the session's tool list.
  const offered = chat.offered !== false;
  const chatTool = (name, config, handler) => offered &&
    server.registerTool(name, config, async (args) => {
      if (typeof chat.toolErrors[name] === 'string') return toolError(chat.toolErrors[name]);
      const answer = await handler(args);
      if (chat.unreadable.includes(name)) return { content: [{ type: 'text', text: '<html>Bad gateway</html>' }] };
      return answer;
    });
  const withChat = (chatID, work) => {
    const record = chat.records.get(chatID);
    return record && chat.chats.includes(chatID) ? work(record) : toolError(`Chat not found: ${chatID}`);
  };

  chatTool('chat_models', { description: 'The chat models and the weekly free chat.', inputSchema: {} }, async () =>
    text(chatModels));

  chatTool(
    'chat_list',
    {
      description: 'The general chats, newest first.',
      inputSchema: { limit: z.number().optional(), offset: z.number().optional(), query: z.string().optional() },
    },
    async ({ limit = 40, offset = 0, query }) => {
      if (chat.chatListDelayMs > 0) await new Promise((resolve) => setTimeout(resolve, chat.chatListDelayMs));
      const needle = (query ?? '').trim().toLowerCase();
      const listed = chat.chats
        .map((id) => summary(chat.records.get(id)))
        .filter((each) => !needle || each.title.toLowerCase().includes(needle));
      const page = listed.slice(offset, offset + limit);
      const answer = { chats: page };
      if (offset + limit < listed.length) answer.next_offset = offset + limit;
      return text(answer);
    },
  );

  chatTool(
    'chat_read',
    {
      description: 'The newest messages of a chat (or those before a message), oldest first, with its turn.',
      inputSchema: { chat_id: z.string(), limit: z.number().optional(), before_id: z.string().optional() },
    },
    async ({ chat_id, limit = 60, before_id }) =>
      withChat(chat_id, (record) => {
        const turn = readTurn(record);
        let end = record.messages.length;
        if (before_id !== undefined) {
          end = record.messages.findIndex((message) => message.id === before_id);
          if (end < 0) return toolError(`Message not found: ${before_id}`);
        }
        const count = Math.max(1, Math.min(100, Math.trunc(limit)));
        const start = Math.max(0, end - count);
        const answer = { messages: record.messages.slice(start, end), has_older: start > 0 };
        if (turn) answer.turn = turn;
        return text(answer);
      }),
  );

  chatTool('chat_create', { description: 'Creates an empty chat.', inputSchema: {} }, async () => {
    const record = { chat_id: nextID('chat-new'), title: 'New Chat', pinned: false, messages: [] };
    chat.records.set(record.chat_id, record);
    chat.chats.unshift(record.chat_id);
    return text(summary(record));
  });

  chatTool(
    'chat_rename',
    { description: 'Gives a chat a new title.', inputSchema: { chat_id: z.string(), title: z.string() } },
    async ({ chat_id, title }) =>
      withChat(chat_id, (record) => {
        const trimmed = title.trim();
        if (!trimmed) return toolError('The title is empty.');
        if ([...trimmed].length > MAX_TITLE) return toolError(`The title is longer than ${MAX_TITLE} characters.`);
        record.title = trimmed;
        return text(summary(record));
      }),
  );

  chatTool(
    'chat_pin',
    { description: 'Pins or unpins a chat.', inputSchema: { chat_id: z.string(), pinned: z.boolean() } },
    async ({ chat_id, pinned }) =>
      withChat(chat_id, (record) => {
        record.pinned = pinned;
        return text(summary(record));
      }),
  );

  chatTool(
    'chat_delete',
    { description: 'Deletes a general chat.', inputSchema: { chat_id: z.string() } },
    async ({ chat_id }) => {
      const generation = chat.generation;
      await new Promise((resolve) => setTimeout(resolve, chat.deleteDelayMs));
      if (generation === chat.generation) chat.chats = chat.chats.filter((id) => id !== chat_id);
      return text({ deleted: true, chat_id });
    },
  );

  chatTool(
    'chat_send',
    {
      description: 'Sends a message: without confirm its price, with confirm and the op_id the message itself.',
      inputSchema: {
        chat_id: z.string(),
        content: z.string(),
        model: z.string().optional(),
        image_urls: z.array(z.string()).optional(),
        confirm: z.boolean().optional(),
        expected_cost: z.number().optional(),
        op_id: z.string().optional(),
        lang: z.string().optional(),
        cards: z.array(z.string()).optional(),
        connections: z.any().optional(),
        local_servers: z.boolean().optional(),
        client_tools: z.array(z.any()).optional(),
      },
    },
    async (args) => {
      if (args.confirm !== true && chat.estimatesHeld) {
        chat.estimatesWaiting++;
        await chat.estimateRelease;
        chat.estimatesWaiting = Math.max(0, chat.estimatesWaiting - 1);
      }
      return withChat(args.chat_id, (record) => {
        chat.estimates.push(args);
        const admit = (opID) => {
          const message = { id: nextID('msg'), role: 'user', content: args.content, created_at: chatNow() };
          if (args.image_urls?.length) message.uploaded = args.image_urls;
          record.messages.push(message);
          record.turn = { id: nextID('turn'), status: 'running', readsBeforeAnswer: 1, answer: `About "${args.content}": here is a thought.` };
          if (chat.failNextTurn) {
            chat.failNextTurn = false;
            record.turn.fails = 'The model could not answer this time.';
          } else {
            const steered = chat.nextAnswer;
            chat.nextAnswer = undefined;
            const media = seededMediaBase() ?? state.describe?.()?.seedMediaBase;
            const { content, ...carried } = steered ?? filmHandoffAnswer(args.content, media) ?? {};
            if (content !== undefined) record.turn.answer = content;
            if (steered || carried.film_handoff) record.turn.carried = carried;
          }
          moveToTop(record.chat_id);
          const answer = { turn_id: record.turn.id, message_id: message.id, status: 'running' };
          chat.sends.push({ ...args, op_id: opID });
          chat.sendsByOp.set(opID, answer);
          streamTurn(record.chat_id, record.turn);
          return answer;
        };
        if (args.confirm !== true) {
          // A steered estimate: it started the message already, or names the steered price (or none).
          if (chat.chatSendStarted) return text({ started: true, ...admit(nextID('send-op')) });
          const price = chat.chatEstimate === undefined ? modelPrice(args.model) : chat.chatEstimate;
          return text({ op_id: nextID('send-op'), ...price });
        }
        const opID = args.op_id ?? nextID('send-op');
        const repeated = chat.sendsByOp.get(opID);
        if (repeated) return text(repeated);
        return text(admit(opID));
      });
    },
  );

  chatTool(
    'chat_run_proposal',
    {
      description: 'Runs a proposed generation: without confirm its price, with confirm and the op_id the run.',
      inputSchema: {
        chat_id: z.string(),
        message_id: z.string(),
        provider: z.string().optional(),
        aspect_ratio: z.string().optional(),
        resolution: z.string().optional(),
        confirm: z.boolean().optional(),
        expected_cost: z.number().optional(),
        op_id: z.string().optional(),
      },
    },
    async (args) =>
      withChat(args.chat_id, (record) => {
        if (args.confirm !== true) return text({ cost_credits: proposalQuote(record, args), op_id: nextID('run-op') });
        const opID = args.op_id ?? nextID('run-op');
        const repeated = chat.runsByOp.get(opID);
        if (repeated) return text(repeated);
        const answer = { started: true, job_id: nextID('job') };
        chat.runs.push(args);
        chat.runsByOp.set(opID, answer);
        settleProposal(record, args, args.expected_cost ?? proposalQuote(record, args));
        return text(answer);
      }),
  );

  chatTool(
    'chat_make_film',
    {
      description: 'Links a film to the chat message it was made from.',
      inputSchema: {
        chat_id: z.string(), message_id: z.string(), storyboard_id: z.string().optional(), mode: z.string().optional(),
        aspect_ratio: z.string().optional(),
      },
    },
    async (args) => {
      chat.links.push(args);
      // A script's film: made as the seeded film, which the script names from now on.
      const scripted = chat.records.get(args.chat_id)?.messages.find((each) => each.id === args.message_id);
      if (args.storyboard_id === undefined && scripted?.script) {
        scripted.script = { ...scripted.script, storyboard_id: SEED_FILM_ID };
        return text({ storyboard_id: SEED_FILM_ID });
      }
      // The message's hand-off reads as made from now on.
      const message = chat.records.get(args.chat_id)?.messages.find((each) => each.id === args.message_id);
      if (message?.film_handoff) {
        message.film_handoff = { ...message.film_handoff, status: 'made', storyboard_id: args.storyboard_id, mode: args.mode };
      }
      return text({ linked: true });
    },
  );

  chatTool(
    'chat_tool_result',
    {
      description: 'Hands the result of a local tool call back to the chat.',
      inputSchema: { chat_id: z.string(), call_id: z.string(), result: z.any(), is_error: z.boolean().optional() },
    },
    async (args) => {
      chat.toolResults.push(args);
      // The waiting turn goes on with an answer once its call is answered; the call's message says it was.
      const record = chat.records.get(args.chat_id);
      const called = record?.messages.find((message) => message.client_tool?.call_id === args.call_id);
      // A call stopped with its turn takes no result any more.
      if (called?.client_tool.status === 'cancelled') return text({ accepted: false });
      // The record keeps what the call answered: its text, and whether it failed.
      if (called) {
        const answered = { ...called.client_tool, status: 'answered', result: { text: args.result?.text ?? '' } };
        if (args.is_error === true) answered.is_error = true;
        called.client_tool = answered;
      }
      if (record?.turn?.status === 'waiting_client' && record.turn.pending?.call_id === args.call_id) {
        record.turn = { id: record.turn.id, status: 'running', readsBeforeAnswer: 0, answer: 'Thanks, I have what I needed.' };
      }
      return text({ accepted: true });
    },
  );

  chatTool(
    'chat_cancel',
    { description: 'Stops the answer being written.', inputSchema: { chat_id: z.string() } },
    async ({ chat_id }) =>
      withChat(chat_id, (record) => {
        chat.cancels.push(chat_id);
        const turn = record.turn;
        const ended = turn?.status === 'running' || turn?.status === 'waiting_client';
        if (turn?.status === 'waiting_client') {
          // The call the turn waited for is stopped with it: it is never asked for again.
          const called = record.messages.find((message) => message.client_tool?.call_id === turn.pending?.call_id);
          if (called) called.client_tool = { ...called.client_tool, status: 'cancelled' };
        }
        if (ended) record.turn = { id: turn.id, status: 'cancelled' };
        return text({ cancelled: ended });
      }),
  );

  chatTool(
    'chat_connection_status',
    {
      description: 'Reports the state of a connection hand-off.',
      inputSchema: {
        chat_id: z.string().optional(),
        message_id: z.string().optional(),
        status: z.string().optional(),
        provider_name: z.string().optional(),
        detail: z.string().optional(),
      },
    },
    async (args) => {
      chat.connectionReports.push(args);
      // The message's hand-off carries the status (and the connected service's name) from now on.
      const message = chat.records.get(args.chat_id)?.messages.find((each) => each.id === args.message_id);
      if (message?.connection_handoff) {
        if (args.status !== undefined) message.connection_handoff.status = args.status;
        if (args.provider_name !== undefined) message.connection_handoff.provider_name = args.provider_name;
      }
      return text({ ok: true });
    },
  );

  const eventSchema = {
    app: z.string(),
    app_version: z.string().optional(),
    build: z.string().optional(),
    os_version: z.string().optional(),
    locale: z.string().optional(),
    install_id: z.string().optional(),
    events: z.array(z.any()),
  };
  if (chat.appEventDeclaresToken) eventSchema.install_token = z.string().optional();
  if (chat.appEventMode === 'missing') return;
  server.registerTool('app_event', { description: 'Usage events of the app.', inputSchema: eventSchema }, async (batch) => {
    chat.batches.push(batch);
    return text({ accepted: batch.events.length });
  });
}

function isCount(value) {
  return Number.isInteger(value) && value >= 0 && value <= 1000;
}

// POST /__generalchat (loopback only), each member optional: {"offered": bool (false: the general chat's tools are left
// out of the tool list of sessions opened from then on), "deleteDelayMs": n, "appEventDeclaresToken": bool,
// "appEventMode": "accept"|"missing", "toolErrors": {tool: text} (replaces the set; {} ends them),
// "unreadable": [tool...] (replaces the list), "dropReads": n, "dropWrites": n, "extraChats": n (adds n older chats
// after the listed ones), "chatListDelayMs": n (chat_list answers that much later), "clockAheadMs": n (the messages
// written from then on are dated that much after this machine's clock; negative: before it), "holdEstimates": bool
// (while true every chat_send without confirm waits, counted in estimatesWaiting, and answers once false or reset),
// "filmHandoff": {chat_id,
// message_id, handoff} (the message carries the hand-off as film_handoff; chat_make_film marks it made),
// "connectionHandoff": {chat_id, message_id, handoff} (the message carries it as connection_handoff;
// chat_connection_status records its arguments and writes the status and provider_name into it), "mediaChat": true
// or {"mediaBase": ...} (adds "Harbour pictures", chat-media, on top: a thread of every kind with the seed's media,
// on the listener this request came to unless named; false takes it away), "chatEstimate": {price keys} or null
// (what chat_send without confirm answers besides its op_id; null: the model's price), "chatSendStarted": bool (the
// estimate admits the message and answers started with its turn), "failNextTurn": bool (the next admitted turn fails
// instead of answering), "nextAnswer": {content, ...} or null (the next admitted turn answers that text, and its
// message carries the other members as given, e.g. images and film_handoff; an image address starting with "/" is
// served by the listener this request came to), "datedChats": true or {"now": "<ISO time>"} (adds four chats dated from the stand-in's
// clock or that time: one today, a pinned one yesterday, one three days and one eight days ago; false takes them
// away), "proposalChat": bool or {"price": n} (adds "Lighthouse at dawn", chat-proposal, on top: an open proposal
// whose confirmed run settles it and adds its picture, and a script whose film is the seeded one; with a price every
// engine, resolution and shape of the proposal is quoted at it; false takes it away),
// "clientToolWait": {chat_id, name, arguments} (the chat's turn waits for that tool call on
// the person's computer; its chat_tool_result lets the turn answer, chat_cancel stops both)}. GET shows
// the chats in list order, their records, the batches received, the film links, the confirmed sends and runs, the
// tool results, the cancellations and the connection reports.
export function generalChatRoutes() {
  let requestBase;
  const route = featureControlRoute('/__generalchat', {
    show: () => ({
      ...chat,
      records: Object.fromEntries(chat.records),
      sendsByOp: undefined,
      runsByOp: undefined,
      estimateRelease: undefined,
      releaseEstimates: undefined,
    }),
    apply: (body) => {
      if (body.deleteDelayMs !== undefined) {
        if (typeof body.deleteDelayMs !== 'number' || body.deleteDelayMs < 0) throw new SteeringRefusal('deleteDelayMs must be a number');
        chat.deleteDelayMs = body.deleteDelayMs;
      }
      if (typeof body.appEventDeclaresToken === 'boolean') chat.appEventDeclaresToken = body.appEventDeclaresToken;
      if (body.offered !== undefined) {
        if (typeof body.offered !== 'boolean') throw new SteeringRefusal('offered must be true or false');
        chat.offered = body.offered;
      }
      if (body.appEventMode !== undefined) {
        if (!['accept', 'missing'].includes(body.appEventMode)) throw new SteeringRefusal('appEventMode must be accept or missing');
        chat.appEventMode = body.appEventMode;
      }
      if (body.toolErrors !== undefined) {
        const errors = body.toolErrors;
        if (errors === null || typeof errors !== 'object' || Array.isArray(errors)
          || Object.entries(errors).some(([name, message]) => !CHAT_TOOLS.includes(name) || typeof message !== 'string')) {
          throw new SteeringRefusal('toolErrors must map chat tool names to texts');
        }
        chat.toolErrors = { ...errors };
      }
      if (body.unreadable !== undefined) {
        if (!Array.isArray(body.unreadable) || body.unreadable.some((name) => !CHAT_TOOLS.includes(name))) {
          throw new SteeringRefusal('unreadable must list chat tool names');
        }
        chat.unreadable = [...body.unreadable];
      }
      if (body.extraChats !== undefined) {
        if (!isCount(body.extraChats)) throw new SteeringRefusal('extraChats must be a whole number from 0 to 1000');
        addOlderChats(body.extraChats);
      }
      if (body.datedChats === false) {
        removeDatedChats();
      } else if (body.datedChats !== undefined) {
        const now = body.datedChats === true ? new Date() : new Date(body.datedChats?.now ?? NaN);
        if (Number.isNaN(now.getTime())) throw new SteeringRefusal('datedChats must be true, false or {"now": "<ISO time>"}');
        addDatedChats(now);
      }
      if (body.proposalChat === false) {
        chat.records.delete('chat-proposal');
        chat.chats = chat.chats.filter((id) => id !== 'chat-proposal');
      } else if (body.proposalChat === true) {
        addProposalChat(requestBase);
      } else if (typeof body.proposalChat?.price === 'number' && body.proposalChat.price >= 0) {
        addProposalChat(requestBase, body.proposalChat.price);
      } else if (body.proposalChat !== undefined) {
        throw new SteeringRefusal('proposalChat must be true, false or {"price": n}');
      }
      if (body.mediaChat === false) {
        chat.records.delete('chat-media');
        chat.chats = chat.chats.filter((id) => id !== 'chat-media');
      } else if (body.mediaChat !== undefined) {
        const mediaBase = body.mediaChat === true ? requestBase : body.mediaChat?.mediaBase;
        if (typeof mediaBase !== 'string' || !/^https?:\/\/[^/]+$/.test(mediaBase)) {
          throw new SteeringRefusal('mediaChat must be true or {"mediaBase": "<scheme and host>"}');
        }
        addMediaChat(mediaBase);
      }
      if (body.chatEstimate !== undefined) {
        // null: the model's own price; an object: the estimate's price keys as given (none, non-finite texts...).
        if (body.chatEstimate !== null && (typeof body.chatEstimate !== 'object' || Array.isArray(body.chatEstimate))) {
          throw new SteeringRefusal('chatEstimate must be null or an object of price keys');
        }
        chat.chatEstimate = body.chatEstimate === null ? undefined : { ...body.chatEstimate };
      }
      if (typeof body.chatSendStarted === 'boolean') chat.chatSendStarted = body.chatSendStarted;
      if (typeof body.failNextTurn === 'boolean') chat.failNextTurn = body.failNextTurn;
      if (body.nextAnswer === null) {
        chat.nextAnswer = undefined;
      } else if (body.nextAnswer !== undefined) {
        const answer = body.nextAnswer;
        if (typeof answer !== 'object' || Array.isArray(answer) || (answer.content !== undefined && typeof answer.content !== 'string')
          || (answer.images !== undefined && !Array.isArray(answer.images))) {
          throw new SteeringRefusal('nextAnswer must be null or an object with a content text and an images list');
        }
        const local = (url) => (typeof url === 'string' && url.startsWith('/') ? `${requestBase}${url}` : url);
        const images = answer.images?.map((image) => (typeof image === 'object' && image !== null ? { ...image, url: local(image.url) } : local(image)));
        chat.nextAnswer = images ? { ...answer, images } : { ...answer };
      }
      if (body.clientToolWait !== undefined) {
        // The chat's turn waits for a tool call on the person's computer, shown in the thread as its message.
        const { chat_id: chatID, name, arguments: toolArguments } = body.clientToolWait ?? {};
        const record = chat.records.get(chatID);
        if (!record || typeof name !== 'string') throw new SteeringRefusal('clientToolWait needs the chat_id of a chat and a tool name');
        const pending = { call_id: nextID('call'), name, arguments: toolArguments ?? {}, status: 'waiting' };
        record.messages.push({ id: nextID('msg'), role: 'assistant', content: '', created_at: chatNow(), client_tool: pending });
        record.turn = { id: nextID('turn'), status: 'waiting_client', pending };
      }
      if (body.clockAheadMs !== undefined) {
        if (!Number.isFinite(body.clockAheadMs)) throw new SteeringRefusal('clockAheadMs must be a number');
        chat.clockAheadMs = body.clockAheadMs;
      }
      if (body.holdEstimates !== undefined) {
        if (typeof body.holdEstimates !== 'boolean') throw new SteeringRefusal('holdEstimates must be true or false');
        holdEstimates(body.holdEstimates);
      }
      if (body.chatListDelayMs !== undefined) {
        if (typeof body.chatListDelayMs !== 'number' || body.chatListDelayMs < 0) throw new SteeringRefusal('chatListDelayMs must be a number');
        chat.chatListDelayMs = body.chatListDelayMs;
      }
      if (body.filmHandoff !== undefined) {
        const { chat_id: chatID, message_id: messageID, handoff } = body.filmHandoff ?? {};
        const message = chat.records.get(chatID)?.messages.find((each) => each.id === messageID);
        if (!message || handoff === null || typeof handoff !== 'object') {
          throw new SteeringRefusal('filmHandoff needs the chat_id and message_id of a message and a handoff object');
        }
        message.film_handoff = { ...handoff };
      }
      if (body.connectionHandoff !== undefined) {
        const { chat_id: chatID, message_id: messageID, handoff } = body.connectionHandoff ?? {};
        const message = chat.records.get(chatID)?.messages.find((each) => each.id === messageID);
        if (!message || handoff === null || typeof handoff !== 'object') {
          throw new SteeringRefusal('connectionHandoff needs the chat_id and message_id of a message and a handoff object');
        }
        message.connection_handoff = { ...handoff };
      }
      for (const counter of ['dropReads', 'dropWrites']) {
        if (body[counter] === undefined) continue;
        if (!isCount(body[counter])) throw new SteeringRefusal(`${counter} must be a whole number from 0 to 1000`);
        chat[counter] = body[counter];
      }
    },
  });
  // The address the request came to: the media chat's media are served there.
  return (req, res, next) => {
    requestBase = `${req.protocol}://${req.headers.host}`;
    route(req, res, next);
  };
}
