// The story-chat workspace's tools that the program's workspace tool hub calls (those the storyboard module does
// not already serve), with in-memory threads, counted calls, paged action results and an account that a test can
// switch while a call waits. Steered through the loopback route POST /__workspace; back to defaults on /__reset.
import { setTimeout as sleep } from 'node:timers/promises';

import { z } from 'zod';

import { featureControlRoute, SteeringRefusal } from '../control.mjs';
import { accountProfile, generateVideo, generateVideoSchema, quoteGeneration, resetBilling } from './billing.mjs';

const ACTION_RESULT_PAGE = 64;

const hub = {};

function resetHub() {
  // Tools left out of sessions opened from now on (a server that lacks them).
  hub.omitted = [];
  // Whether storychat_ensure_thread declares a "purpose" in sessions opened from now on.
  hub.ensurePurpose = true;
  hub.account = { id: 'acct-1', email: 'person@example.com' };
  hub.threads = new Map();
  hub.nextThread = 1;
  // turn id → the action result text served in pages.
  hub.actionResults = new Map();
  // tool name → { delayMs, switchAccountTo }: the next calls wait; a switch happens as the wait starts.
  hub.delays = {};
  resetBilling();
}
resetHub();

// Serves `result` as the finished turn's action result (the production actions' module records its runs here).
export function setActionResult(turn, result) {
  hub.actionResults.set(String(turn), String(result));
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
    return handler(args ?? {});
  };
}

const anyArguments = { storyboard_id: z.any().optional(), op_id: z.string().optional(), action: z.any().optional() };

// Tools that answer with a small fixed object naming themselves (the hub's plain and shared calls).
const SIMPLE_TOOLS = [
  'storychat_create_thread', 'add_board_reference', 'storychat_send_message', 'storychat_cancel_turn', 'storychat_list_turns', 'list_agents', 'read_agent',
  'create_agent', 'edit_agent', 'storychat_agent_training_thread', 'storychat_read_thread', 'storychat_read_message',
  'set_film_agent', 'read_agent_complexity', 'storychat_read_production', 'create_reference', 'agent_log',
  'agent_run', 'prepare_scene', 'storychat_rename_thread', 'storychat_list_threads',
];

export function register(server, { state }) {
  if (!state.workspaceResetHooked) {
    state.workspaceResetHooked = true;
    state.onReset(resetHub);
  }
  const offered = (name) => !hub.omitted.includes(name);
  const registerTool = (name, definition, handler) => {
    if (offered(name)) server.registerTool(name, definition, delayed(name, handler));
  };

  const ensureSchema = { storyboard_id: z.any().optional() };
  if (hub.ensurePurpose) ensureSchema.purpose = z.string().optional();
  registerTool(
    'storychat_ensure_thread',
    { description: "Finds or makes the film's story-chat thread for a purpose.", inputSchema: ensureSchema },
    async ({ storyboard_id, purpose }) => {
      const key = `${hub.account.id}|${storyboard_id}|${purpose ?? ''}`;
      if (!hub.threads.has(key)) hub.threads.set(key, `th-${hub.nextThread++}`);
      return text({ thread_id: hub.threads.get(key), storyboard_id, purpose: purpose ?? null });
    },
  );

  registerTool(
    'storychat_action_schema',
    { description: "An action's current input schema.", inputSchema: { action: z.any().optional() } },
    async ({ action }) =>
      text({
        action,
        available: action !== 'retired',
        input_schema: { type: 'object', properties: { storyboard_id: { type: 'string' } }, required: ['storyboard_id'] },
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
    { description: 'Archives a thread.', inputSchema: { thread_id: z.any().optional() } },
    async ({ thread_id }) => {
      for (const [key, id] of hub.threads) if (id === thread_id) hub.threads.delete(key);
      return text({ archived: true, thread_id });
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
    async () => accountProfile(hub.account),
  );

  registerTool(
    'quote_generation',
    { description: 'Prices scenes of a storyboard; the answer carries the balance.', inputSchema: { ...anyArguments, scenes: z.any().optional(), include: z.any().optional() } },
    async (args) => quoteGeneration(hub.account, args),
  );

  registerTool(
    'generate_video',
    { description: 'Makes a video; without confirm it only prices the request.', inputSchema: generateVideoSchema() },
    async (args) => generateVideo(args),
  );
}

// POST /__workspace (loopback only), each member optional: {"omitted": [tool...], "ensurePurpose": bool,
// "accountID": text, "actionResults": {turn: text}, "delays": {tool: {delayMs, switchAccountTo}}}. GET shows it.
export function workspaceRoutes() {
  return featureControlRoute('/__workspace', {
    show: () => ({
      omitted: hub.omitted,
      ensurePurpose: hub.ensurePurpose,
      account: hub.account,
      threads: Object.fromEntries(hub.threads),
      delays: hub.delays,
    }),
    apply: (body) => {
      if (body.omitted !== undefined) {
        if (!Array.isArray(body.omitted) || !body.omitted.every((name) => typeof name === 'string'))
          throw new SteeringRefusal('omitted must be an array of tool names');
        hub.omitted = body.omitted;
      }
      if (typeof body.ensurePurpose === 'boolean') hub.ensurePurpose = body.ensurePurpose;
      if (typeof body.accountID === 'string') hub.account = { ...hub.account, id: body.accountID };
      if (body.actionResults && typeof body.actionResults === 'object') {
        for (const [turn, result] of Object.entries(body.actionResults)) hub.actionResults.set(turn, String(result));
      }
      if (body.delays && typeof body.delays === 'object') hub.delays = body.delays;
    },
  });
}
