// Director runs of each film: agent_run (the run's status with its counts as numbers or text; a start without
// "confirm": true is a price request, or "has no agent" / "nothing to shoot"; with it a run starts only at the
// current price, one run per op_id) and read_agent_complexity (the film's director). A run that starts without
// "confirm": true (the "legacyStarts" mode of an older service) is recorded as a violation. Steered through POST
// /__director-runs (loopback only); delays, account switches and lost replies go through the workspace hub's routes.
// Back to defaults on /__reset.
import { z } from 'zod';

import { featureControlRoute, SteeringRefusal } from '../control.mjs';
import { balanceCredits, spendCredits } from './billing.mjs';
import { recordPaidRun } from './paidactions.mjs';
import { addRunningRender } from './scenestarts.mjs';
import { directedSceneMedia, findFilm } from './storyboard.mjs';
import { registerWorkspaceTool } from './workspace.mjs';

// What a director charges per scene it shoots for a film it made from a brief.
const DIRECTED_SCENE_CREDITS = 12;
// generation_status polls a clip of a director's run takes to be ready.
const DIRECTED_CLIP_POLLS = 2;

const runs = {};
// The ceiling in a director's passport (directors.mjs hands its reader in when it registers its tools).
let directorCeiling = () => undefined;

export function readDirectorCeilingsWith(reader) {
  directorCeiling = reader;
}

function resetRuns() {
  // storyboard id → { pending, pendingAsText, price, ceiling, share, eta, assigned, agentID, run }; a ceiling or share
  // of null is worked out when priced (the director's own ceiling, the price's share of the balance).
  runs.films = new Map();
  // Every agent_run call's arguments, in order.
  runs.calls = [];
  // Every run started: { storyboard_id, op_id, cost }; op id → that run.
  runs.started = [];
  runs.byOp = new Map();
  runs.violations = [];
  runs.legacyStarts = false;
  // Whether agent_run's input schema lists op_id (an older service's start takes none); read as a session lists
  // its tools, so it is steered before the program connects.
  runs.startTakesOpID = true;
  // The next status reads that answer an error result instead, and the next confirmed starts the service loses
  // before carrying them out (answered as started, nothing run or charged: a lost reply then hides it).
  runs.failStatusReads = 0;
  runs.ignoreStarts = 0;
  // How a confirmed start repeating a run's op_id is answered: "started" (started, nothing run again) or
  // "duplicate" (the error DUPLICATE, as a service answers an op_id it took before).
  runs.repeat = 'started';
}
resetRuns();

function filmOf(storyboardID) {
  const key = String(storyboardID);
  if (!runs.films.has(key)) {
    runs.films.set(key, { pending: 3, pendingAsText: false, price: 120, ceiling: null, share: null, eta: 18, assigned: true, agentID: 'agent-noir', run: null });
  }
  return runs.films.get(key);
}

// What film_status says about the film's director: { agent: { assigned } }, or nothing when the film's
// assignment is left unsaid.
export function filmAgentStatus(storyboardID) {
  const film = filmOf(storyboardID);
  return film.assigned === undefined ? {} : { agent: { assigned: film.assigned } };
}

// set_film_agent gave the film a director.
export function noteFilmAgent(storyboardID, agentID) {
  const film = filmOf(storyboardID);
  film.assigned = true;
  if (agentID) film.agentID = agentID;
}

function text(value) {
  return { content: [{ type: 'text', text: JSON.stringify(value) }] };
}

function errorResult(code, detail) {
  return { content: [{ type: 'text', text: JSON.stringify({ error: code, detail }) }], isError: true };
}

// A film a director made from a brief is shot for real: what is left is its scenes without a clip, priced per scene,
// and its run goes on until every clip is in.
function followDirectedFilm(storyboardID, film) {
  const directed = findFilm(storyboardID);
  if (!directed?.directed) return;
  const unshot = directed.scenes.filter((scene) => typeof scene.video_url !== 'string');
  film.pending = unshot.length;
  if (film.run?.status === 'running' && unshot.length === 0) film.run = { status: 'completed' };
  if (film.run?.status !== 'running') film.price = unshot.length * DIRECTED_SCENE_CREDITS;
}

// The director of a film made from a brief shoots its unshot scenes: each scene's clip renders as a started one does,
// the seed's clip put on it when ready. The run is charged once, under its op_id.
function shootDirectedFilm(storyboardID, run) {
  const directed = findFilm(storyboardID);
  if (!directed?.directed) return;
  if (run.op_id !== null) recordPaidRun(run.op_id, 'agent_run', run.cost, `run-${runs.started.length}`, { storyboard_id: String(storyboardID) });
  else spendCredits(run.cost);
  for (const scene of directed.scenes.filter((each) => typeof each.video_url !== 'string')) {
    scene.video_status = 'queued';
    addRunningRender({
      storyboard_id: storyboardID, uid: scene.uid, key: 'video_status', readyAfter: DIRECTED_CLIP_POLLS,
      media: directedSceneMedia(storyboardID, scene.uid, 'video'),
    });
  }
}

// The ceiling a run stops at: the one steered, else the ceiling in the passport of the film's director (none when it
// is 0), else 500.
function ceilingOf(film) {
  if (film.ceiling !== null) return film.ceiling;
  const passport = film.agentID ? directorCeiling(film.agentID) : undefined;
  if (passport === undefined) return 500;
  return passport > 0 ? passport : undefined;
}

// The price's share of the account's balance in percent (one decimal), unless steered; none without a balance.
function shareOf(film) {
  if (film.share !== null) return film.share;
  const balance = balanceCredits();
  return balance > 0 ? Math.round((1000 * film.price) / balance) / 10 : undefined;
}

function price(film) {
  return {
    confirm_required: true, scenes: film.pending, quote_total_credits: film.price, ceiling_credits: ceilingOf(film),
    share_of_balance_pct: shareOf(film), eta_minutes: film.eta,
  };
}

function startRun(film, storyboardID, opID, cost) {
  const run = { storyboard_id: String(storyboardID), op_id: opID ?? null, cost };
  runs.started.push(run);
  if (opID !== undefined) runs.byOp.set(opID, run);
  film.run = { status: 'running' };
  return run;
}

export function register(server, { state }) {
  if (!state.directorRunsResetHooked) {
    state.directorRunsResetHooked = true;
    state.onReset(resetRuns);
  }

  const runSchema = {
    storyboard_id: z.any().optional(),
    action: z.any().optional(),
    confirm: z.boolean().optional(),
    expected_cost: z.number().optional(),
  };
  if (runs.startTakesOpID) runSchema.op_id = z.string().optional();
  registerWorkspaceTool(
    server,
    'agent_run',
    {
      description: "A film's director run: its status, its price, or its start at the confirmed price.",
      inputSchema: runSchema,
    },
    async (args) => {
      runs.calls.push(args);
      const { storyboard_id, action, confirm, expected_cost, op_id } = args;
      const film = filmOf(storyboard_id);
      followDirectedFilm(storyboard_id, film);
      if (action === 'status') {
        if (runs.failStatusReads > 0) {
          runs.failStatusReads -= 1;
          return errorResult('INTERNAL', 'The run status could not be read.');
        }
        const answer = { pending_scenes: film.pendingAsText ? String(film.pending) : film.pending, quote_total_credits: film.price };
        if (film.run) answer.run = film.run;
        if (film.eta !== undefined) answer.eta_minutes = film.eta;
        return text(answer);
      }
      if (action !== 'start') return errorResult('BAD_ACTION', `Unknown action ${action}.`);
      if (confirm === true && op_id !== undefined && runs.byOp.has(op_id)) {
        if (runs.repeat === 'duplicate') return errorResult('DUPLICATE', 'This op_id was already accepted.');
        return text({ started: true, duplicate: true, op_id });
      }
      if (film.assigned === false) return errorResult('NO_AGENT', 'This film has no agent.');
      if (film.pending <= 0) return errorResult('NOTHING_TO_SHOOT', 'There is nothing to shoot.');
      if (confirm === true) {
        if (expected_cost !== film.price) return text({ ...price(film), started: false });
        if (runs.ignoreStarts > 0) {
          runs.ignoreStarts -= 1;
          return text({ started: true, op_id: op_id ?? null });
        }
        shootDirectedFilm(storyboard_id, startRun(film, storyboard_id, op_id, film.price));
        return text({ started: true, op_id: op_id ?? null });
      }
      if (confirm === undefined && runs.legacyStarts) {
        const run = startRun(film, storyboard_id, op_id, film.price);
        runs.violations.push(run);
        return text({ started: true });
      }
      return text(price(film));
    },
  );

  registerWorkspaceTool(
    server,
    'read_agent_complexity',
    { description: "The film's director and how hard the film is for it.", inputSchema: { storyboard_id: z.any().optional() } },
    async ({ storyboard_id }) => {
      const film = filmOf(storyboard_id);
      return text(film.agentID ? { agent_id: film.agentID, complexity: 'medium' } : { complexity: 'medium' });
    },
  );
}

// POST /__director-runs (loopback only), each member optional: {"films": {storyboard id: {pending, pendingAsText,
// price, ceiling, share (null: worked out), eta, assigned (true, false or null = unsaid), agentID, run}},
// "legacyStarts": bool, "startTakesOpID": bool (false: the start's schema lists no op_id, for the sessions made
// after it), "failStatusReads": count, "ignoreStarts": count, "repeat": "started"|"duplicate" (how a start repeating a
// run's op_id is answered)}. GET
// shows the agent_run calls, the runs started and the violations.
export function directorRunRoutes() {
  return featureControlRoute('/__director-runs', {
    show: () => ({ calls: runs.calls, started: runs.started, violations: runs.violations }),
    apply: (body) => {
      if (body.films !== undefined) {
        if (typeof body.films !== 'object' || body.films === null) throw new SteeringRefusal('films must be an object');
        for (const [id, changes] of Object.entries(body.films)) {
          const film = filmOf(id);
          Object.assign(film, changes);
          if (changes.assigned === null) film.assigned = undefined;
        }
      }
      if (typeof body.legacyStarts === 'boolean') runs.legacyStarts = body.legacyStarts;
      if (typeof body.startTakesOpID === 'boolean') runs.startTakesOpID = body.startTakesOpID;
      if (body.repeat !== undefined) {
        if (!['started', 'duplicate'].includes(body.repeat)) throw new SteeringRefusal('repeat must be started or duplicate');
        runs.repeat = body.repeat;
      }
      for (const counter of ['failStatusReads', 'ignoreStarts']) {
        if (body[counter] === undefined) continue;
        if (!Number.isInteger(body[counter]) || body[counter] < 0) throw new SteeringRefusal(`${counter} must be a count`);
        runs[counter] = body[counter];
      }
    },
  });
}
