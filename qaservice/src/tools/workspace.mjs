// The story-chat workspace's tools that the program's workspace tool hub calls (those the storyboard module does
// not already serve), with in-memory threads, counted calls, paged action results and an account that a test can
// switch while a call waits. Steered through the loopback route POST /__workspace; back to defaults on /__reset.
import { setTimeout as sleep } from 'node:timers/promises';

import { z } from 'zod';

import { featureControlRoute, SteeringRefusal } from '../control.mjs';
import {
  accountProfile, generateVideo, generateVideoSchema, quoteGeneration, resetBilling, setKeyBudget, setKeyBudgetSchema,
  spendingHistory, spendingHistorySchema, deleteAccount, reportContent, revokeKey,
} from './billing.mjs';
import { presentationPage } from './directors.mjs';
import { noteProfileRead } from './purchases.mjs';
import { paidActionSchema } from './paidactions.mjs';
import { creationSchema, isDirectedFilm, loseReplyIfArmed, sendMessage } from './storychatsession.mjs';

const ACTION_RESULT_PAGE = 64;

const hub = {};

function resetHubState() {
  // Tools left out of sessions opened from now on (a server that lacks them).
  hub.omitted = [];
  // Whether storychat_ensure_thread declares a "purpose" in sessions opened from now on.
  hub.ensurePurpose = true;
  hub.account = { id: 'acct-1', email: 'person@example.com' };
  hub.threads = new Map();
  hub.nextThread = 1;
  // How storychat_ensure_thread names a thread: "string" ("th-3") or "number" (3), as services have sent both.
  hub.threadIDForm = 'string';
  // turn id → the action result text served in pages.
  hub.actionResults = new Map();
  // tool name → { delayMs, switchAccountTo }: the next calls wait; a switch happens as the wait starts.
  hub.delays = {};
  // tool name → { times, code, detail }: the next `times` calls answer that error (INTERNAL by default) instead.
  hub.failures = {};
  // The story-chat threads of every account, newest first: {thread_id, storyboard_id, title, account, archived,
  // agent_training, updated_at}.
  hub.chatThreads = [];
  hub.nextChatThread = 1;
  // How storychat_list_threads answers: the list under "threads" or "items"; next_offset as a number, a text or
  // left out.
  hub.listKey = 'threads';
  hub.nextOffsetForm = 'number';
  // op_id of every storychat_create_thread call, in order.
  hub.createdOps = [];
  // op_id → the thread storychat_create_thread made for it (a repeat answers the same thread).
  hub.threadsByOp = new Map();
  // The one estimate key storychat_send_message answers without confirm, and its value.
  hub.estimateKey = 'estimated_admission_credits';
  hub.estimateValue = 4;
  // The op_ids storychat_send_message priced (asked without confirm), and every delivery (confirm true) whose op_id
  // was never priced first: a client that delivers unasked shows here (the list must stay empty).
  hub.pricedMessageOps = new Set();
  hub.unpricedDeliveries = [];
  // Credits a delivery is refused for (INSUFFICIENT_CREDITS naming the amount); null: deliveries are accepted.
  hub.messageCreditsShort = null;
  // Whether pricing a message (storychat_send_message without confirm) fails as the service's pricing would.
  hub.estimateFails = false;
  hub.chatModels = [
    { id: 'director-fast', label: 'Fast', default: true, credits_per_message_estimate: 1 },
    { id: 'director-deep', label: 'Deep', credits_per_message_estimate: 3, price_tier: 'premium' },
  ];
  hub.selectedChatModel = null;
  // action → the value storychat_action_schema answers as "available" (any JSON value); otherwise true but for
  // "retired".
  hub.actionAvailable = {};
  // op_id → the reference create_reference made for it (a repeat answers the same one); and every call, in order.
  hub.references = new Map();
  hub.referenceCalls = [];
  hub.nextReference = 1;
}

function resetHub() {
  resetHubState();
  resetBilling();
}
// The billing module sets itself up as it loads (it may still be loading here, when a module that uses it is what
// brought this one in).
resetHubState();

// The film whose story-chat thread this is (in either form of its id), or undefined.
export function filmOfThread(threadID) {
  for (const [key, id] of hub.threads) {
    if (String(id) === String(threadID)) return key.split('|')[1];
  }
  return undefined;
}

// Serves `result` as the finished turn's action result (the production actions' module records its runs here).
export function setActionResult(turn, result) {
  hub.actionResults.set(String(turn), String(result));
}

// The account's chosen director chat model (storychat_production_action set_model_preference).
export function setChatModelPreference(model) {
  hub.selectedChatModel = typeof model === 'string' ? model : null;
}

function text(value) {
  return { content: [{ type: 'text', text: JSON.stringify(value) }] };
}

function errorResult(code, detail, turnID) {
  const payload = { error: code, detail };
  if (turnID !== undefined) payload.turn_id = turnID;
  return { content: [{ type: 'text', text: JSON.stringify(payload) }], isError: true };
}

function delayed(name, handler) {
  return async (args) => {
    const delay = hub.delays[name];
    if (delay?.switchAccountTo) hub.account = { ...hub.account, id: delay.switchAccountTo };
    if (delay?.delayMs) await sleep(delay.delayMs);
    const failure = hub.failures[name];
    if (failure?.times > 0) {
      failure.times -= 1;
      return errorResult(failure.code ?? 'INTERNAL', failure.detail ?? 'The service failed.');
    }
    const answer = await handler(args ?? {});
    loseReplyIfArmed(name);
    return answer;
  };
}

function chatThreadEntry(thread) {
  const entry = {
    ...thread.listed, thread_id: thread.thread_id, storyboard_id: thread.storyboard_id, title: thread.title, updated_at: thread.updated_at,
  };
  // A director's training conversation says so in its kind, as the service lists it.
  if (thread.agent_training) entry.kind = 'agent_training';
  return entry;
}

// Adds a story-chat thread with its own messages for the account in effect, newest first in the list; it is the
// conversation thread of its film from now on. `listed` holds further members of its list entry (cover_url,
// scenes_count, ...); storychat_read_thread serves the messages `pageSize` at a time.
export function addChatThread({
  thread_id, storyboard_id, title, updated_at, listed = {}, messages = [], pageSize = 20, context_tokens, context_heavy,
}) {
  hub.chatThreads = hub.chatThreads.filter((thread) => thread.thread_id !== thread_id || thread.account !== hub.account.id);
  hub.chatThreads.unshift({
    thread_id, storyboard_id, title, account: hub.account.id, archived: false, agent_training: false,
    updated_at: updated_at ?? new Date().toISOString(), listed, messages, pageSize, context_tokens, context_heavy,
  });
  hub.threads.set(`${hub.account.id}|${storyboard_id}|conversation`, thread_id);
}

// Appends messages to the transcript of the account's story-chat thread `threadID` (either form of its id), when
// it has one of its own.
export function appendThreadMessages(threadID, messages) {
  for (const thread of hub.chatThreads) {
    if (String(thread.thread_id) !== String(threadID) || thread.account !== hub.account.id || !thread.messages) continue;
    thread.messages.push(...messages);
    thread.updated_at = new Date().toISOString();
  }
}

// Makes the thread storychat_create_thread made (`threadID`, not yet any film's) the conversation thread of the film
// made from it, as the service does: listed once, as that film, under the film's title unless the thread was named,
// with a transcript of its own. Any other thread stays as it is. Whether it was tied.
export function tieThreadToFilm(threadID, storyboardID, title) {
  const thread = findChatThread(threadID);
  if (!thread?.draft) return false;
  if (!thread.draft.titled) thread.title = title;
  delete thread.draft;
  thread.storyboard_id = storyboardID;
  thread.messages = [];
  thread.pageSize = 20;
  thread.updated_at = new Date().toISOString();
  hub.chatThreads = [thread, ...hub.chatThreads.filter((other) => other !== thread)];
  hub.threads.set(`${hub.account.id}|${storyboardID}|conversation`, thread.thread_id);
  return true;
}

// Gives the account's story-chat thread `threadID` (either form of its id) a new title, as a finished
// rename_project does; its list entry shows the change as the newest.
export function renameChatThread(threadID, title) {
  let renamed = false;
  for (const thread of hub.chatThreads) {
    if (String(thread.thread_id) !== String(threadID) || thread.account !== hub.account.id) continue;
    thread.title = title;
    thread.updated_at = new Date().toISOString();
    renamed = true;
  }
  return renamed;
}

// A compaction of a thread's director context: the context is short again (as the next read of the thread reports
// it) and the result names how many messages were folded and kept. Nothing for a thread not found.
export function compactChatThread(threadID) {
  const thread = findChatThread(threadID);
  if (!thread) return {};
  const count = thread.messages?.length ?? 2;
  thread.context_tokens = 2400;
  thread.context_heavy = false;
  return { folded: Math.max(0, count - 2), kept: Math.min(count, 2) };
}

// The account in effect.
export function currentAccount() {
  return hub.account;
}

// Adds `count` threads for the account in effect; every `trainingEvery`th one (when given) is a training thread.
function seedChatThreads(count, trainingEvery) {
  for (let i = 0; i < count; i += 1) {
    const number = hub.nextChatThread++;
    hub.chatThreads.push({
      thread_id: `ct-${number}`,
      storyboard_id: `sb-${number}`,
      title: `Film ${number}`,
      account: hub.account.id,
      archived: false,
      agent_training: trainingEvery > 0 && number % trainingEvery === 0,
      updated_at: new Date(Date.UTC(2025, 0, 1, 0, 0, number)).toISOString(),
    });
  }
}

// The training thread of an agent for the account in effect, made on first use with a transcript of five
// messages (read two at a time, newest first).
export function trainingThread(agentID) {
  let thread = hub.chatThreads.find((entry) => entry.training_agent === agentID && entry.account === hub.account.id);
  if (!thread) {
    seedChatThreads(1, 0);
    thread = hub.chatThreads[hub.chatThreads.length - 1];
    thread.agent_training = true;
    thread.training_agent = agentID;
    thread.messages = [1, 2, 3, 4, 5].map((number) => ({
      id: `${thread.thread_id}-t${number}`,
      role: number % 2 === 1 ? 'user' : 'assistant',
      content: number === 5 ? 'Use colder light in night scenes, and' : `Lesson ${number}.`,
      ...(number === 5 ? { next_offset: 37 } : {}),
    }));
  }
  return thread;
}

// A long message of a transcript names the rest of its text in `pieces`: a page gives its first piece and the offset
// where the next one starts, and storychat_read_message reads the rest one piece at a time.
function firstPiece(message) {
  if (!Array.isArray(message.pieces) || message.pieces.length === 0) return message;
  const { pieces, ...shown } = message;
  return { ...shown, next_offset: shown.content.length };
}

// The piece of a long message that starts at `offset` (or the text from there to the next piece), with the offset of
// the one after it; none for a message without pieces.
function messagePiece(threadID, messageID, offset) {
  const thread = threadID === undefined ? undefined : findChatThread(threadID);
  const message = thread?.messages?.find((each) => each.id === String(messageID));
  if (!message || !Array.isArray(message.pieces)) return undefined;
  const parts = [message.content, ...message.pieces];
  let start = 0;
  for (const part of parts) {
    const end = start + part.length;
    if (offset < end) {
      const answer = { id: message.id, content: parts.join('').slice(offset, end) };
      if (end < parts.join('').length) answer.next_offset = end;
      return text(answer);
    }
    start = end;
  }
  return text({ id: message.id, content: '' });
}

// A page of a thread's own transcript: the messages before `before_id` (or the newest), two at a time unless the
// thread names its page size.
function transcriptPage(thread, beforeID) {
  const end = beforeID === undefined ? thread.messages.length : thread.messages.findIndex((message) => message.id === String(beforeID));
  const start = Math.max(0, end - (thread.pageSize ?? 2));
  const answer = { messages: thread.messages.slice(start, Math.max(end, 0)).map(firstPiece) };
  if (start > 0) answer.before_id = thread.messages[start].id;
  // The director's context size, as the thread was given it (any JSON value).
  if (thread.context_tokens !== undefined) answer.context_tokens = thread.context_tokens;
  if (thread.context_heavy !== undefined) answer.context_heavy = thread.context_heavy;
  return text(answer);
}

function findChatThread(threadID) {
  return hub.chatThreads.find((thread) => thread.thread_id === String(threadID) && thread.account === hub.account.id);
}

// The free scene actions take the scene or character by its place and, to choose one, the medium's address.
const sceneIndex = { type: 'integer', minimum: 0 };
const FREE_ACTION_SCHEMAS = {
  // Folds the older messages of the thread's director context into a summary.
  compact_context: { type: 'object', properties: {} },
  // A copy of the thread's film under a new title.
  duplicate_project: { type: 'object', properties: { title: { type: 'string', maxLength: 200 } } },
  stop_scene_frame: { type: 'object', properties: { scene_index: sceneIndex }, required: ['scene_index'] },
  stop_character_portrait: {
    type: 'object',
    properties: { character_index: sceneIndex },
    required: ['character_index'],
  },
  select_scene_take: {
    type: 'object',
    properties: { scene_index: sceneIndex, video_url: { type: 'string' } },
    required: ['scene_index', 'video_url'],
  },
  // A scene's shooting state cleared.
  stop_scene_shoot: { type: 'object', properties: { scene_index: sceneIndex }, required: ['scene_index'] },
  // References of a scene: a moment of its clip, its video references (the whole list, existing ones included).
  grab_video_reference: {
    type: 'object',
    properties: { scene_index: sceneIndex, video_url: { type: 'string' }, timestamp: { type: 'number', minimum: 0 }, name: { type: 'string' } },
    required: ['scene_index', 'video_url', 'timestamp', 'name'],
  },
  set_scene_reference_videos: {
    type: 'object',
    properties: {
      scene_index: sceneIndex,
      reference_videos: {
        type: 'array', items: { type: 'object', properties: { url: { type: 'string' }, name: { type: 'string' } }, required: ['url'] },
      },
    },
    required: ['scene_index', 'reference_videos'],
  },
  // A locked entry of the film's linked world, made from a scene's frame.
  film_board_entity_save: {
    type: 'object',
    properties: {
      film_world_id: { type: 'string' },
      name: { type: 'string' },
      kind: { type: 'string', enum: ['character', 'place', 'prop'] },
      canon_url: { type: 'string' },
      current_url: { type: 'string' },
      locked: { type: 'boolean' },
    },
    required: ['film_world_id', 'name', 'kind', 'canon_url', 'current_url'],
  },
  select_scene_frame: {
    type: 'object',
    properties: { scene_index: sceneIndex, image_url: { type: 'string' } },
    required: ['scene_index', 'image_url'],
  },
  // Whether a scene's keyframe is also one of its references.
  set_scene_keyframe_ref: {
    type: 'object',
    properties: { scene_index: sceneIndex, use_keyframe: { type: 'boolean' } },
    required: ['scene_index', 'use_keyframe'],
  },
  // A character of another film of the account taken into this one's cast (free): the film and the character's
  // place in its cast, as the cast library lists them.
  import_character: {
    type: 'object',
    properties: { source_storyboard_id: { type: 'string' }, character_index: { type: 'integer', minimum: 0 } },
    required: ['source_storyboard_id', 'character_index'],
  },
  // The director reads the scenes and proposes references for the board (free): whether to propose characters too,
  // and what to focus on.
  suggest_references: {
    type: 'object',
    properties: { include_characters: { type: 'boolean' }, user_brief: { type: 'string' } },
  },
  // A scene's text written again (free).
  regenerate_scene_text: { type: 'object', properties: { scene_index: sceneIndex }, required: ['scene_index'] },
  // A film's new title.
  rename_project: { type: 'object', properties: { title: { type: 'string' } }, required: ['title'] },
  // A film linked to one of the account's worlds, and a new (empty) world.
  film_world_link: { type: 'object', properties: { film_world_id: { type: 'string' } }, required: ['film_world_id'] },
  film_world_save: { type: 'object', properties: { name: { type: 'string' } }, required: ['name'] },
  // The film settings a free action may change, each on its own: the engines of the storyboard screens and the
  // idea settings that steer the director.
  update_project_settings: {
    type: 'object',
    properties: {
      image_provider: { type: 'string' },
      video_ref_mode: { type: 'string' },
      normalize_audio: { type: 'boolean' },
      engine: { type: 'string' },
      video_resolution: { type: 'string' },
      speech_language: { type: 'string' },
      aspect_ratio: { type: 'string', enum: ['9:16', '16:9', '1:1'] },
      language: { type: 'string', maxLength: 16 },
      style: { type: 'string', maxLength: 32000 },
      scenario_model: { type: 'string' },
      // What the provider bar keeps as metadata.
      background_music: { type: 'boolean' },
      default_lighting: { type: 'string' },
      seamless_frames: { type: 'boolean' },
      image_animation: { type: 'string' },
      image_animation_intensity: { type: 'number' },
      seedance2_mode: { type: 'string' },
      seedream_tier: { type: 'string' },
      seedream_resolution: { type: 'string' },
      gpt_image_2_5_variant: { type: 'string' },
      // Whether drawn scene storyboards go to the video engine as references.
      scene_board_references: { type: 'boolean' },
    },
  },
  // The film's narrator voice: the direction, and the chosen voice's id, provider and name when one is chosen.
  update_narrator: {
    type: 'object',
    properties: {
      voice_description: { type: 'string' },
      voice_id: { type: 'string' },
      voice_provider: { type: 'string' },
      voice_name: { type: 'string' },
    },
    required: ['voice_description'],
  },
  // A film's narration: its settings, its track, the clean-up of its takes, and a scene's take (by the scene's place;
  // the voice sample's index -1 clears it); voicing a scene's take is paid, the rest is free.
  narration: {
    type: 'object',
    properties: {
      action: { type: 'string', enum: ['settings', 'track', 'repair', 'voice', 'offset', 'delivery', 'reference'] },
      enabled: { type: 'boolean' },
      provider: { type: 'string' },
      voice_id: { type: 'string' },
      voice_name: { type: 'string' },
      direction: { type: 'string' },
      density: { type: 'integer', minimum: 1, maximum: 5 },
      length: { type: 'integer', minimum: 1, maximum: 5 },
      mix: { type: 'string', enum: ['over', 'only'] },
      language: { type: 'string' },
      narration_volume: { type: 'number', minimum: 0, maximum: 2 },
      duck_volume: { type: 'number', minimum: 0, maximum: 1 },
      scene_index: { type: 'integer', minimum: -1 },
      offset: { type: 'number', minimum: 0 },
      delivery: { type: 'string' },
    },
    required: ['action'],
  },
  // The director's effort on the film's scenario.
  set_effort: {
    type: 'object',
    properties: { effort: { type: 'string', enum: ['low', 'medium', 'high', 'max'] } },
    required: ['effort'],
  },
};

const anyArguments = { storyboard_id: z.any().optional(), op_id: z.string().optional(), action: z.any().optional() };

// Tools that answer with a small fixed object naming themselves (the hub's plain and shared calls).
const SIMPLE_TOOLS = [
  'storychat_list_turns', 'agent_log',
];

// Registers a workspace tool unless the stand-in was told to leave it out, with the delays and lost replies that
// tests steer (other modules' workspace tools go through here too).
export function registerWorkspaceTool(server, name, definition, handler) {
  if (!hub.omitted.includes(name)) server.registerTool(name, definition, delayed(name, handler));
}

export function register(server, { state }) {
  if (!state.workspaceResetHooked) {
    state.workspaceResetHooked = true;
    state.onReset(resetHub);
  }
  const registerTool = (name, definition, handler) => registerWorkspaceTool(server, name, definition, handler);

  const ensureSchema = { storyboard_id: z.any().optional() };
  if (hub.ensurePurpose) ensureSchema.purpose = z.string().optional();
  registerTool(
    'storychat_ensure_thread',
    { description: "Finds or makes the film's story-chat thread for a purpose.", inputSchema: ensureSchema },
    async ({ storyboard_id, purpose }) => {
      const key = `${hub.account.id}|${storyboard_id}|${purpose ?? ''}`;
      if (!hub.threads.has(key)) {
        const number = hub.nextThread++;
        hub.threads.set(key, hub.threadIDForm === 'number' ? number : `th-${number}`);
        // A film's conversation thread is one of the account's story-chat threads from now on.
        const listed = hub.chatThreads.some((thread) => thread.account === hub.account.id && thread.storyboard_id === storyboard_id);
        if (purpose === 'conversation' && !listed) {
          hub.chatThreads.unshift({
            thread_id: String(hub.threads.get(key)), storyboard_id, title: `Film ${storyboard_id}`, account: hub.account.id,
            archived: false, agent_training: false, updated_at: new Date().toISOString(),
            // A film a director made here keeps its own transcript (empty until a message is sent).
            ...(isDirectedFilm(storyboard_id) ? { messages: [], pageSize: 20 } : {}),
          });
        }
      }
      return text({ thread_id: hub.threads.get(key), storyboard_id, purpose: purpose ?? null });
    },
  );

  registerTool(
    'storychat_action_schema',
    { description: "An action's current input schema.", inputSchema: { action: z.any().optional() } },
    async ({ action }) =>
      text({
        action,
        available: Object.hasOwn(hub.actionAvailable, String(action)) ? hub.actionAvailable[action] : action !== 'retired',
        input_schema: FREE_ACTION_SCHEMAS[action] ?? creationSchema(action) ?? paidActionSchema(action) ?? {
          type: 'object', properties: { storyboard_id: { type: 'string' } }, required: ['storyboard_id'],
        },
      }),
  );

  registerTool(
    'storychat_action_result',
    {
      description: "A finished action's result text, a page at a time.",
      inputSchema: { turn_id: z.any(), offset: z.number().optional() },
    },
    async ({ turn_id, offset = 0 }) => {
      const result = hub.actionResults.get(String(turn_id));
      if (result === undefined) return errorResult('NOT_FOUND', 'No such turn.', turn_id);
      const end = offset + ACTION_RESULT_PAGE;
      const page = { available: true, content: result.slice(offset, end) };
      if (end < result.length) page.next_offset = end;
      return text(page);
    },
  );

  registerTool(
    'storychat_archive_thread',
    { description: 'Archives or restores a thread.', inputSchema: { thread_id: z.any().optional(), archived: z.boolean().optional() } },
    async ({ thread_id, archived = true }) => {
      for (const [key, id] of hub.threads) if (id === thread_id) hub.threads.delete(key);
      const thread = findChatThread(thread_id);
      if (thread) thread.archived = archived === true;
      return text({ archived: archived === true, thread_id });
    },
  );

  registerTool(
    'storychat_list_threads',
    {
      description: "The account's story-chat threads, a page at a time.",
      inputSchema: { limit: z.number().optional(), offset: z.number().optional(), archived: z.boolean().optional() },
    },
    async ({ limit = 40, offset = 0, archived = false }) => {
      const mine = hub.chatThreads.filter((thread) => thread.account === hub.account.id && thread.archived === archived);
      const page = mine.slice(offset, offset + limit).map(chatThreadEntry);
      const answer = { [hub.listKey]: page };
      const end = offset + page.length;
      if (end < mine.length && hub.nextOffsetForm === 'number') answer.next_offset = end;
      if (end < mine.length && hub.nextOffsetForm === 'text') answer.next_offset = String(end);
      return text(answer);
    },
  );

  registerTool(
    'storychat_read_thread',
    { description: "A thread's messages.", inputSchema: { thread_id: z.any(), before_id: z.any().optional() } },
    async ({ thread_id, before_id }) => {
      const thread = findChatThread(thread_id);
      if (!thread) return errorResult('NOT_FOUND', 'No such thread.');
      if (thread.messages) return transcriptPage(thread, before_id);
      return text({
        messages: [
          { id: `${thread.thread_id}-m1`, role: 'user', content: 'Make it rain.', created_at: '2025-03-01T10:20:30Z' },
          { id: `${thread.thread_id}-m2`, role: 'assistant', content: 'The first part', next_offset: 14 },
        ],
        before_id: null,
        context_tokens: 120,
      });
    },
  );

  registerTool(
    'storychat_read_message',
    {
      description: 'The rest of a long message, or its presentation card.',
      inputSchema: {
        message_id: z.any(),
        thread_id: z.any().optional(),
        offset: z.number().optional(),
        part: z.string().optional(),
        version: z.any().optional(),
      },
    },
    async (args) =>
      (args.part === 'presentation' ? presentationPage(args) : undefined) ??
      messagePiece(args.thread_id, args.message_id, args.offset ?? 0) ??
      text({ id: args.message_id, content: 'The first part of a long answer.'.slice(args.offset ?? 0) }),
  );

  registerTool(
    'storychat_rename_thread',
    { description: 'Renames a thread.', inputSchema: { thread_id: z.any(), title: z.string() } },
    async ({ thread_id, title }) => {
      const thread = findChatThread(thread_id);
      if (!thread) return errorResult('NOT_FOUND', 'No such thread.');
      thread.title = title;
      return text({ thread_id: thread.thread_id, title });
    },
  );

  registerTool(
    'storychat_create_thread',
    { description: 'Starts a story-chat thread.', inputSchema: { op_id: z.string().optional(), title: z.string().optional() } },
    async ({ op_id, title }) => {
      hub.createdOps.push(op_id ?? null);
      const known = op_id === undefined ? undefined : hub.threadsByOp.get(op_id);
      if (known) return text({ thread_id: known.thread_id, storyboard_id: known.storyboard_id });
      seedChatThreads(1, 0);
      const thread = hub.chatThreads.pop();
      thread.title = title ?? 'Untitled';
      // Not any film's yet: the film a creation action makes from it takes it as its conversation.
      thread.draft = { titled: title !== undefined };
      hub.chatThreads.unshift(thread);
      if (op_id !== undefined) hub.threadsByOp.set(op_id, thread);
      return text({ thread_id: thread.thread_id, storyboard_id: thread.storyboard_id });
    },
  );

  registerTool(
    'storychat_send_message',
    {
      description: "Admits a message to the thread's director; without confirm it only prices it.",
      inputSchema: {
        thread_id: z.any(),
        content: z.string(),
        op_id: z.string().optional(),
        model: z.string().optional(),
        creativity: z.string().optional(),
        uploaded_image_ids: z.array(z.string()).optional(),
        confirm: z.boolean().optional(),
        expected_cost: z.number().optional(),
      },
    },
    async (args) => {
      const ensured = [...hub.threads.values()].includes(String(args.thread_id));
      if (!findChatThread(args.thread_id) && !ensured) return errorResult('NOT_FOUND', 'No such thread.');
      if (args.confirm !== true) {
        if (hub.estimateFails) return errorResult('PRICING_UNAVAILABLE', 'Pricing is unavailable right now.');
        if (args.op_id !== undefined) hub.pricedMessageOps.add(args.op_id);
        return text({ confirm_required: true, [hub.estimateKey]: hub.estimateValue });
      }
      if (args.op_id === undefined || !hub.pricedMessageOps.has(args.op_id)) {
        hub.unpricedDeliveries.push({ thread_id: args.thread_id, op_id: args.op_id ?? null });
      }
      if (hub.messageCreditsShort !== null) {
        return errorResult('INSUFFICIENT_CREDITS', `Not enough credits: ${hub.messageCreditsShort} credits are required.`);
      }
      return sendMessage(args, hub.estimateValue);
    },
  );

  registerTool(
    'list_chat_models',
    { description: "The director chat's models.", inputSchema: {} },
    async () => {
      const answer = { models: hub.chatModels };
      if (hub.selectedChatModel !== null) answer.selected = hub.selectedChatModel;
      return text(answer);
    },
  );

  // A reference of the film made from a picture; one per op_id however often it is asked.
  registerTool(
    'create_reference',
    {
      description: "Makes a reference of the film from a picture.",
      inputSchema: {
        storyboard_id: z.any().optional(), image_url: z.string().optional(), name: z.string().optional(), op_id: z.string().optional(),
      },
    },
    async ({ storyboard_id, image_url, name, op_id }) => {
      hub.referenceCalls.push({ storyboard_id, image_url, name, op_id: op_id ?? null });
      const known = op_id === undefined ? undefined : hub.references.get(op_id);
      if (known) return text({ reference: known, op_id, duplicate: true });
      const reference = { id: `ref-${hub.nextReference++}`, storyboard_id, image_url, name, account_id: hub.account.id };
      if (op_id !== undefined) hub.references.set(op_id, reference);
      else hub.references.set(reference.id, reference);
      return text({ reference, op_id: op_id ?? null });
    },
  );

  for (const name of SIMPLE_TOOLS) {
    registerTool(name, { description: `The workspace tool ${name}.`, inputSchema: anyArguments }, async (args) =>
      text({ tool: name, ok: true, account_id: hub.account.id, action: args.action ?? null }),
    );
  }

  registerTool(
    'account_profile',
    { description: 'The signed-in account.', inputSchema: {} },
    async () => {
      noteProfileRead();
      return accountProfile(hub.account);
    },
  );

  registerTool(
    'set_key_budget',
    { description: "Caps what the account's key may spend (null: no cap).", inputSchema: setKeyBudgetSchema() },
    async (args) => setKeyBudget(hub.account, args),
  );

  registerTool(
    'spending_history',
    { description: "The account's credit movements, a page at a time.", inputSchema: spendingHistorySchema() },
    async (args) => spendingHistory(args),
  );

  registerTool(
    'delete_account',
    {
      description: 'Without confirm: the terms. With confirm true: deletes the account.',
      inputSchema: { confirm: z.boolean().optional(), confirmation_text: z.string().optional() },
    },
    async (args) => deleteAccount(hub.account, args),
  );

  registerTool(
    'report_content',
    {
      description: 'Reports a media item or a chat message.',
      inputSchema: {
        reason: z.string(), media_id: z.string().optional(), message_id: z.string().optional(),
        details: z.string().optional(),
      },
    },
    async (args) => reportContent(args),
  );

  registerTool(
    'revoke_key',
    { description: 'Revokes the key this session signed in with.', inputSchema: {} },
    async () => revokeKey(),
  );

  registerTool(
    'quote_generation',
    { description: 'Prices scenes of a storyboard; the answer carries the balance.', inputSchema: {
        ...anyArguments, scenes: z.any().optional(), include: z.any().optional(), scope: z.any().optional(),
        row_offset: z.any().optional(), resolution: z.any().optional(), engine: z.any().optional(),
        image_provider: z.any().optional(),
      },
    },
    async (args) => quoteGeneration(hub.account, args),
  );

  registerTool(
    'generate_video',
    { description: 'Makes a video; without confirm it only prices the request.', inputSchema: generateVideoSchema() },
    async (args) => generateVideo(args),
  );
}

// POST /__workspace (loopback only), each member optional: {"omitted": [tool...], "ensurePurpose": bool,
// "threadIDForm": "string"|"number", "failures": {tool: {times, code, detail}},
// "accountID": text, "actionResults": {turn: text}, "delays": {tool: {delayMs, switchAccountTo}},
// "seedChatThreads": count (for the account in effect), "trainingEvery": n, "filmThreads": [{thread_id,
// storyboard_id, title, updated_at, listed, messages, pageSize, context_tokens, context_heavy}] (film threads of the
// account in effect, listed first in this order, their messages read pageSize at a time),
// "listKey": "threads"|"items",
// "nextOffsetForm": "number"|"text"|"absent", "estimateKey": key, "estimateValue": any,
// "chatModels": [{id, label, default, credits_per_message_estimate, price_tier}] (list_chat_models' entries),
// "selectedChatModel": id|null, "actionAvailable": {action: value answered as "available"}, "messageCreditsShort":
// credits|null (deliveries refused as INSUFFICIENT_CREDITS naming them), "estimateFails": bool (pricing a message
// fails as PRICING_UNAVAILABLE)}. GET shows it, with the references create_reference made (one per op_id) and its
// every call, and the deliveries whose op_id was never priced.
export function workspaceRoutes() {
  return featureControlRoute('/__workspace', {
    show: () => ({
      omitted: hub.omitted,
      ensurePurpose: hub.ensurePurpose,
      account: hub.account,
      threads: Object.fromEntries(hub.threads),
      chatThreads: hub.chatThreads,
      createdOps: hub.createdOps,
      references: [...hub.references.values()],
      referenceCalls: hub.referenceCalls,
      actionAvailable: hub.actionAvailable,
      delays: hub.delays,
      failures: hub.failures,
      unpricedDeliveries: hub.unpricedDeliveries,
    }),
    apply: (body) => {
      if (body.omitted !== undefined) {
        if (!Array.isArray(body.omitted) || !body.omitted.every((name) => typeof name === 'string'))
          throw new SteeringRefusal('omitted must be an array of tool names');
        hub.omitted = body.omitted;
      }
      if (typeof body.ensurePurpose === 'boolean') hub.ensurePurpose = body.ensurePurpose;
      if (body.estimateFails !== undefined) {
        if (typeof body.estimateFails !== 'boolean') throw new SteeringRefusal('estimateFails must be a boolean');
        hub.estimateFails = body.estimateFails;
      }
      if (body.messageCreditsShort !== undefined) {
        if (body.messageCreditsShort !== null && !(typeof body.messageCreditsShort === 'number' && body.messageCreditsShort > 0))
          throw new SteeringRefusal('messageCreditsShort must be a positive number or null');
        hub.messageCreditsShort = body.messageCreditsShort;
      }
      if (body.actionAvailable !== undefined) {
        if (body.actionAvailable === null || typeof body.actionAvailable !== 'object' || Array.isArray(body.actionAvailable))
          throw new SteeringRefusal('actionAvailable must map action names to the value answered as "available"');
        hub.actionAvailable = { ...body.actionAvailable };
      }
      if (body.threadIDForm === 'string' || body.threadIDForm === 'number') hub.threadIDForm = body.threadIDForm;
      if (typeof body.accountID === 'string') hub.account = { ...hub.account, id: body.accountID };
      if (body.actionResults && typeof body.actionResults === 'object') {
        for (const [turn, result] of Object.entries(body.actionResults)) hub.actionResults.set(turn, String(result));
      }
      if (body.delays && typeof body.delays === 'object') hub.delays = body.delays;
      if (body.failures !== undefined) {
        const valid = body.failures !== null && typeof body.failures === 'object' && !Array.isArray(body.failures)
          && Object.values(body.failures).every((failure) => Number.isInteger(failure?.times) && failure.times >= 0);
        if (!valid) throw new SteeringRefusal('failures must map tool names to {times, code, detail}');
        hub.failures = body.failures;
      }
      if (body.filmThreads !== undefined) {
        const valid = Array.isArray(body.filmThreads) && body.filmThreads.every((thread) => thread !== null
          && typeof thread === 'object' && typeof thread.thread_id === 'string' && typeof thread.storyboard_id === 'string');
        if (!valid) throw new SteeringRefusal('filmThreads must be an array of {thread_id, storyboard_id, ...}');
        // In the order given: each is added in front of the list, so the last goes in first.
        for (const thread of [...body.filmThreads].reverse()) addChatThread(thread);
      }
      if (Number.isInteger(body.seedChatThreads) && body.seedChatThreads > 0 && body.seedChatThreads <= 1000)
        seedChatThreads(body.seedChatThreads, Number.isInteger(body.trainingEvery) ? body.trainingEvery : 0);
      if (body.listKey === 'threads' || body.listKey === 'items') hub.listKey = body.listKey;
      if (['number', 'text', 'absent'].includes(body.nextOffsetForm)) hub.nextOffsetForm = body.nextOffsetForm;
      if (typeof body.estimateKey === 'string') hub.estimateKey = body.estimateKey;
      if (body.estimateValue !== undefined) hub.estimateValue = body.estimateValue;
      if (body.chatModels !== undefined) {
        const valid = Array.isArray(body.chatModels) && body.chatModels.every((entry) => entry !== null
          && typeof entry === 'object' && typeof entry.id === 'string');
        if (!valid) throw new SteeringRefusal('chatModels must be an array of {id, label, ...}');
        hub.chatModels = body.chatModels;
      }
      if (typeof body.selectedChatModel === 'string' || body.selectedChatModel === null)
        hub.selectedChatModel = body.selectedChatModel;
    },
  });
}
