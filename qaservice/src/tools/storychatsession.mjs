// The story-chat request road's writing tools beyond the production actions: the messages sent to a film's
// director (each new op_id starts a message turn; a repeated op_id answers the same turn), the director bound to a
// film, product pictures pinned to its board (one label can be made to fail), stop requests, the films that
// "create_storychat_project" makes, and the turn scripts that the message turns follow. Any writing tool can be
// told to "perform, then lose the reply": the write happens and the caller gets a failure instead of the answer.
// Steered through POST /__storychat-session (loopback only); back to defaults on /__reset.
import { z } from 'zod';

import { featureControlRoute, SteeringRefusal } from '../control.mjs';
import { spendCredits } from './billing.mjs';
import { ownDirector, resolveStop } from './directors.mjs';
import { noteFilmAgent } from './directorruns.mjs';
import { startTurn, turnOf } from './storychatactions.mjs';
import { addDirectedFilm, writeDirectedScript } from './storyboard.mjs';
import { appendThreadMessages, compactChatThread, filmOfThread, registerWorkspaceTool, tieThreadToFilm } from './workspace.mjs';

const session = {};

function resetSession() {
  // op_id → { turn, thread, content, calls, credits, charges } of storychat_send_message with confirm true: each op_id
  // charged its admission once (charges 1), however often it is sent.
  session.messages = new Map();
  // op_id → { storyboard_id, image_url, label, calls } of add_board_reference.
  session.boardReferences = new Map();
  // Every set_film_agent call: { storyboard_id, task, agent_id }.
  session.filmAgents = [];
  // storyboard_id → the agent bound to it.
  session.boundAgents = new Map();
  // Every storychat_cancel_turn call's turn id.
  session.cancelled = [];
  session.nextFilm = 1;
  // The films "create_storychat_project" made: their conversation threads keep the messages sent and the
  // director's answers, and the first answer writes the film's script.
  session.directedFilms = new Set();
  // What the message turns answer, poll by poll; the last entry repeats (so one "running" entry never ends).
  session.messageScript = [
    { status: 'queued' },
    { status: 'running', kind: 'message', partial_text: 'Here is' },
    { status: 'completed', kind: 'message', partial_text: '\n  Here is the plan.  \nScene one opens on rain.' },
  ];
  // set_film_agent answers with another task and id than asked for.
  session.wrongAgent = false;
  // The label of a board picture whose pinning fails.
  session.failingPictureLabel = null;
  // tool name → how many of its next calls lose their reply after doing their work.
  session.lostReplies = {};
  // Whether a delivered message and the director's answer (the script's last partial text) join the thread's own
  // transcript, so that the thread read after the turn shows them.
  session.appendAnswers = false;
}
resetSession();

function text(value) {
  return { content: [{ type: 'text', text: JSON.stringify(value) }] };
}

function errorResult(code, detail) {
  return { content: [{ type: 'text', text: JSON.stringify({ error: code, detail }) }], isError: true };
}

// Called once a writing tool has done its work: while a lost reply of `name` is armed, the caller fails instead of
// answering (the SDK turns the error into an error result with this text).
export function loseReplyIfArmed(name) {
  const left = session.lostReplies[name] ?? 0;
  if (left <= 0) return;
  session.lostReplies[name] = left - 1;
  throw new Error('The connection closed before the reply arrived.');
}

// The story-chat side of add_board_reference (the tool itself lives with the storyboard's board): a picture whose
// label the tests marked as failing is refused, and the calls per op_id are counted. Answers an error result to
// send instead, or nothing.
export function noteBoardPicture({ storyboard_id, image_url, label, op_id }) {
  if (label !== undefined && label === session.failingPictureLabel) return errorResult('BAD_IMAGE', 'The picture could not be read.');
  const known = op_id === undefined ? undefined : session.boardReferences.get(op_id);
  if (known) known.calls += 1;
  else if (op_id !== undefined) session.boardReferences.set(op_id, { storyboard_id, image_url, label, calls: 1 });
  return undefined;
}

// The members a new production run adds to its result: the new film of "create_storychat_project", the outcome of
// "agent_stop_resolve".
export function actionResultMembers(action, run) {
  if (action === 'create_storychat_project') return { storyboard_id: createDirectedFilm(run.parameters, run.thread_id) };
  if (action === 'agent_stop_resolve') return resolveStop(run);
  if (action === 'compact_context') return compactChatThread(run.thread_id);
  return {};
}

// A new film from a brief (the film screen's topic, target length, format and language, or the older idea and
// seconds), listed among the account's films from now on, with the brief's thread `threadID` as its conversation;
// its id.
function createDirectedFilm(parameters, threadID) {
  const brief = parameters !== null && typeof parameters === 'object' && !Array.isArray(parameters) ? parameters : {};
  const storyboard_id = `sbf-${session.nextFilm++}`;
  const idea = typeof brief.topic === 'string' ? brief.topic : typeof brief.idea === 'string' ? brief.idea : '';
  const duration = Number.isInteger(brief.target_duration) ? brief.target_duration : brief.seconds;
  const title = idea.trim() === '' ? 'Untitled' : [...idea.trim()].slice(0, 60).join('');
  addDirectedFilm({
    storyboard_id,
    title,
    aspect_ratio: ['16:9', '9:16', '1:1'].includes(brief.aspect_ratio) ? brief.aspect_ratio : undefined,
    language: typeof brief.language === 'string' && brief.language !== '' ? brief.language : undefined,
    target_duration: Number.isInteger(duration) ? duration : undefined,
  });
  session.directedFilms.add(storyboard_id);
  tieThreadToFilm(threadID, storyboard_id, title);
  return storyboard_id;
}

// Whether the film was made by a director from a brief here, so that its conversation has a transcript of its own.
export function isDirectedFilm(storyboardID) {
  return session.directedFilms.has(String(storyboardID));
}

function scriptedAnswer(turn) {
  const script = session.messageScript;
  const answer = { ...script[Math.min(turn.polls, script.length) - 1] };
  if (turn.cancelRequested) {
    // A stop is seen on the next poll and ends the turn on the one after.
    turn.cancelPolls = (turn.cancelPolls ?? 0) + 1;
    return turn.cancelPolls === 1 ? { status: 'running', kind: 'message', cancel_requested: true } : { status: 'cancelled' };
  }
  return answer;
}

// The input schema of "create_storychat_project" (undefined for other actions).
export function creationSchema(action) {
  if (action !== 'create_storychat_project') return undefined;
  return {
    type: 'object',
    // The film screen's brief (topic, target length, format, language, a style of the person's own), and the older
    // idea and seconds that the session's own tests send.
    properties: {
      topic: { type: 'string', maxLength: 12000 },
      target_duration: { type: 'integer', minimum: 10, maximum: 3600 },
      language: { type: 'string' },
      style_override: { type: 'string' },
      style_source: { type: 'string', enum: ['user'] },
      idea: { type: 'string', maxLength: 12000 },
      seconds: { type: 'integer', minimum: 10, maximum: 3600 },
      aspect_ratio: { type: 'string', enum: ['16:9', '9:16', '1:1'] },
    },
  };
}

// The answer of storychat_send_message with confirm true: one message turn per op_id, its admission (`credits`, the
// estimate the message was priced at) charged once. A repeated op_id answers the same turn and charges nothing; an
// expected_cost other than the admission is refused (PRICE_CHANGED) and charges nothing. The answer names the op_id.
export function sendMessage({ thread_id, content, op_id, expected_cost }, estimate) {
  // An estimate the tests made unreadable (not a number) is charged as nothing.
  const credits = typeof estimate === 'number' && Number.isFinite(estimate) ? estimate : 0;
  const known = op_id === undefined ? undefined : session.messages.get(op_id);
  if (known) {
    known.calls += 1;
    return text({ accepted: true, turn_id: known.turn, op_id });
  }
  if (expected_cost !== undefined && expected_cost !== credits) {
    return errorResult('PRICE_CHANGED', `The price changed: this message costs ${credits} credits now.`);
  }
  const turn = startTurn(scriptedAnswer, op_id ?? null);
  if (op_id !== undefined) session.messages.set(op_id, { turn, thread: thread_id, content, calls: 1, credits, charges: 1 });
  if (credits > 0) spendCredits(credits);
  const directed = isDirectedFilm(filmOfThread(thread_id));
  if (session.appendAnswers || directed) {
    const answer = [...session.messageScript].reverse().find((entry) => typeof entry.partial_text === 'string');
    appendThreadMessages(thread_id, [
      { id: `sent-${turn}`, role: 'user', content: String(content ?? '') },
      { id: `answer-${turn}`, role: 'assistant', content: String(answer?.partial_text ?? '').trim() },
    ]);
  }
  if (directed) writeDirectedScript(filmOfThread(thread_id));
  return text({ accepted: true, turn_id: turn, op_id: op_id ?? null });
}

export function register(server, { state }) {
  if (!state.storychatSessionResetHooked) {
    state.storychatSessionResetHooked = true;
    state.onReset(resetSession);
  }

  registerWorkspaceTool(
    server,
    'set_film_agent',
    {
      description: "Binds a director to a film, by task or by the agent's id.",
      inputSchema: { storyboard_id: z.any().optional(), task: z.string().optional(), agent_id: z.string().optional() },
    },
    async ({ storyboard_id, task, agent_id }) => {
      session.filmAgents.push({ storyboard_id: storyboard_id ?? null, task: task ?? null, agent_id: agent_id ?? null });
      // A director of the account is bound as it is listed.
      const own = agent_id === undefined ? undefined : ownDirector(agent_id);
      let agent = task !== undefined ? { id: `agent-${task}`, task, name: `The ${task} director` }
        : own ? { ...own } : { id: agent_id, task: 'custom', name: 'My director' };
      if (session.wrongAgent) agent = { id: 'agent-other', task: 'other', name: 'Another director' };
      session.boundAgents.set(String(storyboard_id), agent);
      noteFilmAgent(storyboard_id, agent.id);
      return text({ storyboard_id, agent });
    },
  );

  registerWorkspaceTool(
    server,
    'storychat_cancel_turn',
    { description: 'Asks the service to stop a turn.', inputSchema: { turn_id: z.any().optional() } },
    async ({ turn_id }) => {
      const turn = turnOf(turn_id);
      if (!turn) return errorResult('NOT_FOUND', 'No such turn.');
      session.cancelled.push(String(turn_id));
      turn.cancelRequested = true;
      return text({ turn_id, cancel_requested: true });
    },
  );
}

// POST /__storychat-session (loopback only), each member optional: {"messageScript": [answer...],
// "wrongAgent": bool, "appendAnswers": bool, "failingPictureLabel": text|null, "lostReplies": {tool: count}}. GET shows the messages and
// board references by op_id, the film agent calls and the stop requests.
export function storychatSessionRoutes() {
  return featureControlRoute('/__storychat-session', {
    show: () => ({
      messages: Object.fromEntries(session.messages),
      boardReferences: Object.fromEntries(session.boardReferences),
      filmAgents: session.filmAgents,
      cancelled: session.cancelled,
    }),
    apply: (body) => {
      if (body.messageScript !== undefined) {
        const valid = Array.isArray(body.messageScript) && body.messageScript.length > 0
          && body.messageScript.every((entry) => entry !== null && typeof entry === 'object' && !Array.isArray(entry));
        if (!valid) throw new SteeringRefusal('messageScript must be a non-empty array of objects');
        session.messageScript = body.messageScript;
      }
      if (typeof body.wrongAgent === 'boolean') session.wrongAgent = body.wrongAgent;
      if (typeof body.appendAnswers === 'boolean') session.appendAnswers = body.appendAnswers;
      if (body.failingPictureLabel === null || typeof body.failingPictureLabel === 'string') session.failingPictureLabel = body.failingPictureLabel;
      if (body.lostReplies !== undefined) {
        if (body.lostReplies === null || typeof body.lostReplies !== 'object' || Array.isArray(body.lostReplies)
          || !Object.values(body.lostReplies).every((count) => Number.isInteger(count) && count >= 0))
          throw new SteeringRefusal('lostReplies must map tool names to counts');
        session.lostReplies = { ...body.lostReplies };
      }
    },
  });
}
