// The directors of each account: list_agents (own agents, directors offered by task, showcase cards, those of the
// built-in directors on the stand-in's own media when it serves seeded media; a bad entry
// or duplicate ids on request), create_agent, read_agent (manner, rules, lessons, budget; an id mismatch on request), the
// decision cards ("agent_stop") served as presentation pages with a version, and agent_stop_resolve, which records
// its op_ids and charges a priced option once. Steered through POST /__directors (loopback only); back to defaults
// on /__reset.
import { z } from 'zod';

import { featureControlRoute, SteeringRefusal } from '../control.mjs';
import { readDirectorCeilingsWith } from './directorruns.mjs';
import { registerWorkspaceTool, trainingThread } from './workspace.mjs';

const PRESENTATION_PAGE = 40;

const directors = {};

function resetDirectors() {
  directors.agents = [
    { id: 'agent-noir', name: 'Noir', task: 'ad', default: true },
    { id: 'agent-kid', name: 'Kid', task: 'cartoon', manner: 'Warm and bright.' },
    { id: 'agent-mirel', name: 'Mirel', locked: true, avatar: 'mirel' },
  ];
  // agent id → { rules: [{id, text, scope, enabled}], lessons: [{id, text, scope, film}], budget }: the passport
  // read_agent shows and edit_agent changes; the budget goes out as a number, or as text for "agent-kid".
  directors.passports = new Map([
    ['agent-noir', { rules: [{ id: 'r1', text: 'Hook in the first second', scope: 'write', enabled: true }, { id: 'r2', text: 'Logo last', scope: 'edit', enabled: true }], lessons: [{ id: 'l1', text: 'Keep the logo late', scope: 'edit', film: 'Rain' }], budget: 250 }],
    ['agent-kid', { rules: [], lessons: [], budget: 40 }],
    ['agent-mirel', { rules: [{ id: 'm1', text: 'One place, one story', scope: 'write', enabled: true }], lessons: [], budget: 0 }],
  ]);
  directors.nextRule = 1;
  // Every edit_agent call: { agent_id, patch }.
  directors.edits = [];
  directors.available = [
    { task: 'ad', name: 'Ads', showcase: { tagline: 'Ads that stop the scroll' } },
    { task: 'music_video', name: 'Music', showcase: { tagline: 'On the beat', defaults: { target_duration: 30, aspect_ratio: '9:16' } } },
  ];
  directors.manners = { 'agent-noir': 'Hook first, logo last.' };
  // list_agents adds an entry without a name, or repeats the first agent's id.
  directors.badEntry = false;
  directors.duplicateIds = false;
  // read_agent answers with another id for this agent.
  directors.mismatchID = null;
  // message id → the card object served as its presentation.
  directors.cards = new Map();
  directors.version = 1;
  // Every agent_stop_resolve run: { op_id, message_id, option_index, credits }.
  directors.resolutions = [];
  directors.charges = [];
  // How many of the next agent_stop_resolve runs fail without resolving anything.
  directors.failResolutions = 0;
  // storychat_agent_training_thread answers for another agent, or with another kind.
  directors.trainingMode = 'normal';
  // Every create_agent call's arguments, and the next new agent's number.
  directors.creations = [];
  directors.nextAgent = 1;
}
resetDirectors();

// The showcase cards of the account's directors that come without one of their own (the client draws those from
// the service's content host, out of a client's reach here): the same words, with the example and the portrait on
// this stand-in's own media route. Listed only when it serves seeded media.
const SEEDED_SHOWCASES = {
  'agent-mirel': {
    tagline: 'Short films people watch to the end',
    intro: "Hi, I'm Mirel. Give me one sentence and I'll turn it into a short film: a story people already love, "
      + 'something happening in every shot, and characters who keep their faces from the first scene to the last.',
    promises: ['A familiar story, told in one place', 'An event in every shot, no standing around',
      'Faces and costumes stay the same in every scene'],
    portrait: 'seed/still-1.png',
  },
  'agent-noir': {
    tagline: '15-second ads that stop the scroll',
    intro: 'I make short commercials. The first second is a hook, not a logo; your product is in use by the fifth, '
      + 'and the last frame tells people what to do.',
    promises: ['A hook in the first second', 'Your product in action, not on a shelf', 'Vertical or horizontal, ready to post'],
    defaults: { target_duration: 15, aspect_ratio: '9:16' },
  },
  'agent-kid': {
    tagline: 'Animated stories your hero stays true to',
    intro: 'I make animated stories for kids and grown-ups. Your hero keeps the same shape and colors from the first '
      + 'frame to the last, and every scene moves the story on.',
    promises: ['One look for your hero in every scene', 'Clear, simple story beats', 'Bright, friendly animation'],
  },
};

function listedShowcase(agentID, seeded) {
  const card = SEEDED_SHOWCASES[agentID];
  if (!card || !seeded) return undefined;
  const { portrait, ...words } = card;
  const media = (file) => `${seeded}/media/${file}`;
  const showcase = {
    ...words,
    examples: [{ kind: 'result', video_url: media('seed/scene-4.mp4'), poster_url: media('seed/scene-4.png'), aspect_ratio: '16:9' }],
  };
  if (portrait) showcase.portrait_url = media(portrait);
  return showcase;
}

function text(value) {
  return { content: [{ type: 'text', text: JSON.stringify(value) }] };
}

function errorResult(code, detail) {
  return { content: [{ type: 'text', text: JSON.stringify({ error: code, detail }) }], isError: true };
}

// The result members of a new "agent_stop_resolve" run (one per op_id: the action module answers a repeat with
// DUPLICATE): the price of a chosen option is charged here, once. Throws a refusal when the expected cost differs.
export function resolveStop({ parameters, op_id, confirm, expected_cost }) {
  const card = directors.cards.get(String(parameters?.message_id));
  if (!card) return { success: false, errors: ['No such decision.'] };
  if (directors.failResolutions > 0) {
    directors.failResolutions -= 1;
    return { success: false, errors: ['The director could not take the decision.'] };
  }
  const index = parameters?.option_index;
  const option = Number.isInteger(index) ? card.metadata?.options?.[index] : undefined;
  const credits = typeof option?.cost_credits === 'number' ? option.cost_credits : 0;
  // The price named must be the price charged, fraction and all.
  if (confirm === true && credits > 0 && expected_cost !== undefined && expected_cost !== credits)
    return { success: false, errors: ['The price changed.'] };
  directors.resolutions.push({ op_id: op_id ?? null, message_id: parameters?.message_id, option_index: index ?? null, credits });
  if (credits > 0) directors.charges.push({ op_id: op_id ?? null, credits });
  card.metadata = { ...card.metadata, status: 'resolved' };
  const result = { success: true };
  if (option?.result_command !== undefined) result.command = option.result_command;
  return result;
}

// Adds a director of the account's own, listed first, with its passport (rules, lessons, budget) and manner.
export function addDirector(agent, { rules = [], lessons = [], budget = 0 } = {}) {
  directors.agents = [agent, ...directors.agents.filter((entry) => entry.id !== agent.id)];
  directors.passports.set(agent.id, { rules, lessons, budget });
}

// The account's own director of this id, or undefined.
export function ownDirector(agentID) {
  return directors.agents.find((entry) => entry.id === String(agentID));
}

// The spending ceiling of a director's automatic runs as its passport keeps it (0: none), or undefined for a director
// this account has no passport of.
export function directorCeiling(agentID) {
  return directors.passports.get(String(agentID))?.budget;
}

function passportOf(agentID) {
  if (!directors.passports.has(agentID)) directors.passports.set(agentID, { rules: [], lessons: [], budget: 0 });
  return directors.passports.get(agentID);
}

// Applies an edit_agent patch to a passport: new rules, rule and lesson changes or removals, the budget.
function applyPatch(passport, patch) {
  for (const rule of patch?.add_rules ?? []) {
    passport.rules.push({ id: `r-new-${directors.nextRule++}`, text: rule.text, scope: rule.scope ?? 'write', enabled: true });
  }
  for (const [key, list] of [['rules', passport.rules], ['lessons', passport.lessons]]) {
    for (const change of patch?.[key] ?? []) {
      const index = list.findIndex((entry) => entry.id === change.id);
      if (index < 0) continue;
      if (change.remove === true) list.splice(index, 1);
      else Object.assign(list[index], Object.fromEntries(['text', 'scope', 'enabled'].filter((name) => name in change).map((name) => [name, change[name]])));
    }
  }
  if (typeof patch?.budget_credits === 'number') passport.budget = patch.budget_credits;
}

// A page of a message's presentation, or undefined when the message carries no card.
export function presentationPage({ message_id, offset = 0 }) {
  const card = directors.cards.get(String(message_id));
  if (!card) return undefined;
  const whole = JSON.stringify(card);
  const end = offset + PRESENTATION_PAGE;
  const page = { content: whole.slice(offset, end), version: directors.version };
  if (end < whole.length) page.next_offset = end;
  return text(page);
}

export function register(server, { state }) {
  readDirectorCeilingsWith(directorCeiling);
  if (!state.directorsResetHooked) {
    state.directorsResetHooked = true;
    state.onReset(resetDirectors);
  }

  registerWorkspaceTool(
    server,
    'list_agents',
    { description: "The account's directors and those offered by task.", inputSchema: { lang: z.string().optional() } },
    async () => {
      const seeded = state.describe?.()?.seedMediaBase;
      const agents = directors.agents.map((agent) => {
        const passport = directors.passports.get(agent.id);
        const listed = passport ? { ...agent, rules: passport.rules.length, lessons: passport.lessons.length } : { ...agent };
        const showcase = agent.showcase ? undefined : listedShowcase(agent.id, seeded);
        if (showcase) listed.showcase = showcase;
        return listed;
      });
      if (directors.badEntry) agents.push({ id: 'agent-nameless' });
      if (directors.duplicateIds) agents.push({ ...agents[0], name: 'Twin' });
      return text({ agents, available: directors.available });
    },
  );

  registerWorkspaceTool(
    server,
    'storychat_agent_training_thread',
    { description: "An agent's training conversation.", inputSchema: { agent_id: z.any().optional() } },
    async ({ agent_id }) => {
      const thread = trainingThread(String(agent_id));
      return text({
        agent_id: directors.trainingMode === 'wrongAgent' ? 'agent-other' : agent_id,
        kind: directors.trainingMode === 'wrongKind' ? 'film' : 'agent_training',
        thread_id: thread.thread_id,
      });
    },
  );

  registerWorkspaceTool(
    server,
    'create_agent',
    {
      description: 'Creates a director in the account.',
      inputSchema: { name: z.string().optional(), from: z.string().optional(), manner: z.string().optional(), make_default: z.boolean().optional() },
    },
    async (args) => {
      directors.creations.push(args);
      const agent = { id: `agent-made-${directors.nextAgent++}`, name: args.name ?? '', manner: args.manner ?? '' };
      directors.agents.push(agent);
      return text({ created: true, agent: { id: agent.id, name: agent.name } });
    },
  );

  registerWorkspaceTool(
    server,
    'edit_agent',
    { description: "Changes a director's passport; a shared director is copied first.", inputSchema: { agent_id: z.any().optional(), patch: z.any().optional() } },
    async ({ agent_id, patch }) => {
      directors.edits.push({ agent_id: agent_id ?? null, patch: patch ?? null });
      let agent = directors.agents.find((entry) => entry.id === String(agent_id));
      if (!agent) return errorResult('NOT_FOUND', 'No such agent.');
      let forkedFrom;
      if (agent.locked) {
        const copy = { ...agent, id: `${agent.id}-copy`, locked: false };
        directors.agents.push(copy);
        directors.passports.set(copy.id, structuredClone(passportOf(agent.id)));
        forkedFrom = agent.id;
        agent = copy;
      }
      applyPatch(passportOf(agent.id), patch);
      const answer = { agent: { id: agent.id, name: agent.name, locked: agent.locked === true } };
      if (forkedFrom !== undefined) answer.forked_from = forkedFrom;
      return text(answer);
    },
  );

  registerWorkspaceTool(
    server,
    'read_agent',
    { description: "One director's passport.", inputSchema: { agent_id: z.any().optional(), lang: z.string().optional() } },
    async ({ agent_id }) => {
      const agent = directors.agents.find((entry) => entry.id === String(agent_id));
      if (!agent) return errorResult('NOT_FOUND', 'No such agent.');
      const passport = passportOf(agent.id);
      const answer = {
        id: directors.mismatchID === agent.id ? 'agent-other' : agent.id,
        name: agent.name,
        locked: agent.locked === true,
        rules: passport.rules,
        lessons: passport.lessons,
        budget_credits: agent.id === 'agent-kid' ? String(passport.budget) : passport.budget,
        watch_model: 'watch-2',
        image_engine_locations: 'engine-a',
      };
      const manner = agent.manner ?? directors.manners[agent.id];
      if (manner !== undefined) answer.manner = manner;
      return text(answer);
    },
  );
}

// POST /__directors (loopback only), each member optional: {"agents": [entry...], "available": [entry...],
// "manners": {id: text}, "badEntry": bool, "duplicateIds": bool, "mismatchID": id|null, "cards": {message id: card},
// "version": n, "failResolutions": n, "trainingMode": "normal"|"wrongAgent"|"wrongKind"}. GET shows the resolutions, charges, creations,
// edits and passports. A lost create_agent or edit_agent reply is steered through /__storychat-session's
// lostReplies.
export function directorRoutes() {
  return featureControlRoute('/__directors', {
    show: () => ({
      resolutions: directors.resolutions,
      charges: directors.charges,
      cards: Object.fromEntries(directors.cards),
      creations: directors.creations,
      edits: directors.edits,
      passports: Object.fromEntries(directors.passports),
    }),
    apply: (body) => {
      for (const name of ['agents', 'available']) {
        if (body[name] === undefined) continue;
        if (!Array.isArray(body[name])) throw new SteeringRefusal(`${name} must be an array`);
        directors[name] = body[name];
      }
      if (body.manners && typeof body.manners === 'object') directors.manners = body.manners;
      if (typeof body.badEntry === 'boolean') directors.badEntry = body.badEntry;
      if (typeof body.duplicateIds === 'boolean') directors.duplicateIds = body.duplicateIds;
      if (body.mismatchID === null || typeof body.mismatchID === 'string') directors.mismatchID = body.mismatchID;
      if (body.cards && typeof body.cards === 'object') {
        for (const [id, card] of Object.entries(body.cards)) directors.cards.set(id, card);
      }
      if (Number.isInteger(body.version)) directors.version = body.version;
      if (Number.isInteger(body.failResolutions) && body.failResolutions >= 0) directors.failResolutions = body.failResolutions;
      if (['normal', 'wrongAgent', 'wrongKind'].includes(body.trainingMode)) directors.trainingMode = body.trainingMode;
    },
  });
}
