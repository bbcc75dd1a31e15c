// The general chat's service tools that need no stream (chat_models, chat_list, chat_delete, chat_make_film) and
// the analytics tool app_event. chat_models offers four models (one free, one for subscribers) and a weekly free
// chat; chat_list pages through three seeded chats (pinned, earlier, an untouched new one) with limit, offset and a
// title query. chat_delete answers after a delay longer than the quit waits (3.5 s unless steered);
// app_event declares install_token or not, or is not offered at all (sessions opened from then on). Steered through
// the loopback route POST /__generalchat; back to defaults on /__reset.
import { z } from 'zod';

import { featureControlRoute, SteeringRefusal } from '../control.mjs';

const chat = {};

// The seeded chats as chat_list lists them, by id.
const seededSummaries = {
  'chat-1': { title: 'Harbour ideas', pinned: true, last_message_at: '2026-02-03T18:20:00.250Z', messages: 6 },
  'chat-2': { title: 'Storm palette', pinned: false, last_message_at: '2026-02-02T09:00:00Z', messages: 3 },
  'chat-3': { title: 'New Chat', pinned: false, messages: 0 },
};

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

function resetChat() {
  // The ids of the chats still there, in the list's order (chat_delete removes one).
  chat.chats = ['chat-1', 'chat-2', 'chat-3'];
  chat.deleteDelayMs = 3500;
  // Whether app_event declares install_token in sessions opened from now on.
  chat.appEventDeclaresToken = true;
  // "accept", or "missing" (not offered: a call gets the server's answer for a tool that does not exist).
  chat.appEventMode = 'accept';
  chat.batches = [];
  chat.links = [];
}
resetChat();

function text(value) {
  return { content: [{ type: 'text', text: JSON.stringify(value) }] };
}

export function register(server, { state }) {
  if (!state.generalChatResetHooked) {
    state.generalChatResetHooked = true;
    state.onReset(resetChat);
  }

  server.registerTool('chat_models', { description: 'The chat models and the weekly free chat.', inputSchema: {} }, async () =>
    text(chatModels));

  server.registerTool(
    'chat_list',
    {
      description: 'The general chats, newest first.',
      inputSchema: { limit: z.number().optional(), offset: z.number().optional(), query: z.string().optional() },
    },
    async ({ limit = 40, offset = 0, query }) => {
      const needle = (query ?? '').trim().toLowerCase();
      const listed = chat.chats
        .map((chat_id) => ({ chat_id, ...(seededSummaries[chat_id] ?? { title: chat_id, pinned: false, messages: 0 }) }))
        .filter((summary) => !needle || summary.title.toLowerCase().includes(needle));
      const page = listed.slice(offset, offset + limit);
      const answer = { chats: page };
      if (offset + limit < listed.length) answer.next_offset = offset + limit;
      return text(answer);
    },
  );

  server.registerTool(
    'chat_delete',
    { description: 'Deletes a general chat.', inputSchema: { chat_id: z.string() } },
    async ({ chat_id }) => {
      await new Promise((resolve) => setTimeout(resolve, chat.deleteDelayMs));
      chat.chats = chat.chats.filter((id) => id !== chat_id);
      return text({ deleted: true, chat_id });
    },
  );

  server.registerTool(
    'chat_make_film',
    {
      description: 'Links a film to the chat message it was made from.',
      inputSchema: { chat_id: z.string(), message_id: z.string(), storyboard_id: z.string(), mode: z.string() },
    },
    async (args) => {
      chat.links.push(args);
      return text({ linked: true });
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

// POST /__generalchat (loopback only), each member optional: {"deleteDelayMs": n, "appEventDeclaresToken": bool,
// "appEventMode": "accept"|"missing"}. GET shows the chats, the batches received and the film links.
export function generalChatRoutes() {
  return featureControlRoute('/__generalchat', {
    show: () => chat,
    apply: (body) => {
      if (body.deleteDelayMs !== undefined) {
        if (typeof body.deleteDelayMs !== 'number' || body.deleteDelayMs < 0) throw new SteeringRefusal('deleteDelayMs must be a number');
        chat.deleteDelayMs = body.deleteDelayMs;
      }
      if (typeof body.appEventDeclaresToken === 'boolean') chat.appEventDeclaresToken = body.appEventDeclaresToken;
      if (body.appEventMode !== undefined) {
        if (!['accept', 'missing'].includes(body.appEventMode)) throw new SteeringRefusal('appEventMode must be accept or missing');
        chat.appEventMode = body.appEventMode;
      }
    },
  });
}
