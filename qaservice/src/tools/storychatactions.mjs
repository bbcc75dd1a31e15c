// The story-chat production actions: each new op_id starts one run as a turn of its thread (numbered turn ids),
// each answer naming the op_id it was taken under, a repeated op_id answers DUPLICATE (with the turn, or without
// when told), turns move queued → running →
// completed over a set number of status polls or end as told, and a finished turn's result is served in pages by
// storychat_action_result. Steered through POST /__storychat-actions (loopback only); back to defaults on /__reset.
import { z } from 'zod';

import { featureControlRoute, SteeringRefusal } from '../control.mjs';
import { paidProductionAnswer, productionSchemaExtras, recordPaidRun } from './paidactions.mjs';
import { applyFilmWorldAction } from './filmworlds.mjs';
import { advanceFilmExport, applyFreeAction, assembleFilm, duplicateFilm } from './storyboard.mjs';
import { actionResultMembers, loseReplyIfArmed } from './storychatsession.mjs';
import { filmOfThread, renameChatThread, setActionResult, setChatModelPreference } from './workspace.mjs';

const actions = {};

function resetActions() {
  // op_id → { turn, action, parameters, thread, runs }
  actions.runs = new Map();
  // turn → { polls, op }
  actions.turns = new Map();
  actions.nextTurn = 41;
  // Status polls before a turn completes (the polls before it are "queued", then "running").
  actions.completeAfterPolls = 2;
  // A turn's last status instead of "completed" ("failed", "stopped", "Completed"...), with "error" when given.
  actions.finalStatus = 'completed';
  actions.finalError = null;
  actions.duplicateWithTurn = true;
  actions.confirmRequired = false;
  // The result object of a finished run; "op_id" and "runs" are added to it.
  actions.result = { success: true };
  // Members a completed settings action stores over the parameters it was sent (a film whose service keeps other
  // values than asked, so that reading the settings back differs): {language: "de"}, {effort: "low"}...
  actions.storedDifferently = null;
  // action name → the detail of the error result storychat_production_action answers for it (no turn starts).
  actions.failing = {};
}

// The film settings actions: their completion writes the film's idea settings.
const SETTINGS_ACTIONS = new Set(['update_project_settings', 'set_effort']);
resetActions();

function text(value) {
  return { content: [{ type: 'text', text: JSON.stringify(value) }] };
}

// Starts a turn whose status answers come from script(turn) (turn.polls counts the status calls, this one
// included); returns its id.
export function startTurn(script, op) {
  const turn = actions.nextTurn++;
  actions.turns.set(String(turn), { polls: 0, op, script });
  return turn;
}

export function turnOf(turnID) {
  return actions.turns.get(String(turnID));
}

function errorResult(payload) {
  return { content: [{ type: 'text', text: JSON.stringify(payload) }], isError: true };
}

export function register(server, { state }) {
  if (!state.storychatActionsResetHooked) {
    state.storychatActionsResetHooked = true;
    state.onReset(resetActions);
  }

  server.registerTool(
    'storychat_production_action',
    {
      description: 'Runs a production action as a turn of the thread.',
      inputSchema: {
        thread_id: z.any().optional(),
        action: z.any().optional(),
        parameters: z.any().optional(),
        confirm: z.boolean().optional(),
        op_id: z.string().optional(),
        ...productionSchemaExtras(),
        storyboard_id: z.any().optional(),
      },
    },
    async ({ thread_id, action, parameters, confirm, op_id, expected_cost }) => {
      // A preference is a setting, not a run: it starts no turn (and is refused when told to fail).
      if (action === 'set_model_preference') {
        if (Object.hasOwn(actions.failing, action))
          return errorResult({ error: 'ACTION_FAILED', detail: actions.failing[action] });
        setChatModelPreference(parameters?.model);
        return text({ ok: true, model: parameters?.model ?? null, thread_id: thread_id ?? null });
      }
      const paid = paidProductionAnswer({
        action, parameters, confirm, op_id, expected_cost, repeated: actions.runs.has(op_id),
      });
      if (paid.reply) return paid.reply;
      if (actions.confirmRequired) return text({ confirm_required: true, estimated_credits: 12 });
      if (typeof action === 'string' && Object.hasOwn(actions.failing, action))
        return errorResult({ error: 'ACTION_FAILED', detail: actions.failing[action] });
      const known = op_id === undefined ? undefined : actions.runs.get(op_id);
      if (known) {
        const payload = { error: 'DUPLICATE', detail: 'This op_id was already accepted.' };
        if (actions.duplicateWithTurn) payload.turn_id = known.turn;
        payload.op_id = op_id;
        return errorResult(payload);
      }
      const turn = actions.nextTurn++;
      const run = { turn, action, parameters, thread: thread_id, runs: 1 };
      if (op_id !== undefined) actions.runs.set(op_id, run);
      actions.turns.set(String(turn), { polls: 0, op: op_id ?? null, run });
      const made = actionResultMembers(action, { parameters, op_id, confirm, expected_cost, thread_id });
      // A copy of the thread's film is made when the action is accepted; its result names the copy.
      if (action === 'duplicate_project') made.storyboard_id = duplicateFilm(filmOfThread(thread_id), parameters?.title);
      setActionResult(String(turn), JSON.stringify({ ...actions.result, ...made, op_id: op_id ?? null, runs: run.runs }));
      if (paid.charge !== undefined) recordPaidRun(op_id, action, paid.charge, turn, parameters);
      // The film an export assembles is made from the moment it is accepted.
      if (action === 'export_film') assembleFilm(filmOfThread(thread_id));
      loseReplyIfArmed('storychat_production_action');
      // The op_id the run was taken under, so that a client sees the answer is its request's.
      return text(op_id === undefined ? { turn_id: turn } : { turn_id: turn, op_id });
    },
  );

  server.registerTool(
    'storychat_turn_status',
    { description: "A turn's state.", inputSchema: { turn_id: z.any().optional() } },
    async ({ turn_id }) => {
      const turn = actions.turns.get(String(turn_id));
      if (!turn) return errorResult({ error: 'NOT_FOUND', detail: 'No such turn.' });
      turn.polls += 1;
      if (turn.script) return text(turn.script(turn));
      // An export moves its film's export steps along as its turn is followed.
      const exporting = turn.run?.action === 'export_film';
      if (turn.polls < actions.completeAfterPolls) {
        if (exporting) advanceFilmExport(filmOfThread(turn.run.thread), { polls: turn.polls, of: actions.completeAfterPolls });
        return text({ status: turn.polls === 1 ? 'queued' : 'running' });
      }
      const reply = { status: actions.finalStatus };
      if (exporting && !turn.exported) {
        turn.exported = true;
        advanceFilmExport(filmOfThread(turn.run.thread), { finished: actions.finalStatus === 'completed' });
      }
      if (actions.finalError !== null) reply.error = actions.finalError;
      // A completed free action changes its film once, however often its status is read afterwards.
      if (actions.finalStatus === 'completed' && !turn.applied) {
        turn.applied = true;
        const { action, parameters } = turn.run;
        const stored = SETTINGS_ACTIONS.has(action) && actions.storedDifferently !== null && parameters !== null
          && typeof parameters === 'object' ? { ...parameters, ...actions.storedDifferently } : parameters;
        applyFreeAction(filmOfThread(turn.run.thread), action, stored);
        applyFilmWorldAction(filmOfThread(turn.run.thread), action, parameters);
        // A film's title is also its thread's: the films list shows the new one.
        if (action === 'rename_project' && typeof parameters?.title === 'string')
          renameChatThread(turn.run.thread, parameters.title);
      }
      return text(reply);
    },
  );
}

// POST /__storychat-actions (loopback only), each member optional: {"completeAfterPolls": n, "finalStatus": text,
// "finalError": text|null, "duplicateWithTurn": bool, "confirmRequired": bool, "result": object,
// "storedDifferently": object|null, "failing": {action: detail text, ...} (those actions answer an error result
// with the detail and start no turn; {} for none)}. GET shows the runs by op_id and the turns' poll counts.
export function storychatActionRoutes() {
  return featureControlRoute('/__storychat-actions', {
    show: () => ({ runs: Object.fromEntries(actions.runs), turns: Object.fromEntries(actions.turns) }),
    apply: (body) => {
      if (Number.isInteger(body.completeAfterPolls) && body.completeAfterPolls >= 1) {
        actions.completeAfterPolls = body.completeAfterPolls;
      }
      if (typeof body.finalStatus === 'string') actions.finalStatus = body.finalStatus;
      if (body.finalError === null || typeof body.finalError === 'string') actions.finalError = body.finalError;
      if (typeof body.duplicateWithTurn === 'boolean') actions.duplicateWithTurn = body.duplicateWithTurn;
      if (typeof body.confirmRequired === 'boolean') actions.confirmRequired = body.confirmRequired;
      if (body.result && typeof body.result === 'object' && !Array.isArray(body.result)) actions.result = body.result;
      if (body.failing !== undefined) {
        if (body.failing === null || typeof body.failing !== 'object' || Array.isArray(body.failing)
          || Object.values(body.failing).some((detail) => typeof detail !== 'string'))
          throw new SteeringRefusal('failing must be an object of action names and detail texts');
        actions.failing = { ...body.failing };
      }
      if (body.storedDifferently === null) actions.storedDifferently = null;
      else if (body.storedDifferently !== undefined) {
        if (typeof body.storedDifferently !== 'object' || Array.isArray(body.storedDifferently))
          throw new SteeringRefusal('storedDifferently must be an object of settings or null');
        actions.storedDifferently = body.storedDifferently;
      }
    },
  });
}
