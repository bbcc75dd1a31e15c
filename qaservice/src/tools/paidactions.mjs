// Paid production actions and scene preparation, with a ledger that charges each op_id once from the account's
// balance (the billing module's). storychat_production_action asks this module first for a paid action: without
// confirm it answers a price in one of the service's forms; with confirm it answers a changed price when the
// expected_cost no longer matches, or lets the action run as a turn and records the charge. prepare_scene prices a
// scene's preparation (estimate_only) and starts it once per scene at the confirmed price. Steered through the
// loopback route POST /__paid-actions; back to defaults on /__reset.
import { z } from 'zod';

import { featureControlRoute, SteeringRefusal } from '../control.mjs';
import { balanceCredits, spendCredits } from './billing.mjs';
import { NO_AGENT_DETAIL, notePreparationStep } from './storyboard.mjs';

const paid = {};

// "narration" is also a free action's name; the stand-in keeps it free except for voicing a scene's take
// ({"action": "voice", "scene_index": n}), which is priced per scene.
const PAID_ACTIONS = [
  'generate_draft_sheet', 'generate_scene_board', 'export_film', 'upscale_film', 'generate_trailer', 'rewrite_scene',
  'translate_project', 'regenerate_script', 'generate_all', 'generate_reference', 'remake_scene', 'advanced_scene',
];

function resetPaid() {
  // action → price: {variable: true, admission, typicalHigh} for a variable cost, {credits} for a fixed one,
  // {} for an action the service does not price in advance (export_film).
  paid.prices = {
    generate_all: { variable: true, admission: 40, typicalHigh: '120' },
    translate_project: { credits: 25 },
    rewrite_scene: { credits: 12.5 },
    regenerate_script: { credits: 60 },
    export_film: {},
  };
  paid.defaultPrice = { credits: 10 };
  // How a price answer looks: "service" (from the table), "noVariable" (estimated_credits without variable_cost),
  // "negative" (variable_cost false with -3), "withTurn" (a turn_id as well), "nullTurn" (turn_id null),
  // "noConfirm" (confirm_required left out).
  paid.quoteForm = 'service';
  // Whether storychat_production_action declares expected_cost in sessions opened from now on.
  paid.expectedCostInSchema = true;
  // op_id → {action, parameters, credits, turn, at}: every charge, each op_id once.
  paid.ledger = new Map();
  // Answered verbatim to the next confirmed paid request instead of running it (then cleared).
  paid.nextConfirmReply = null;
  // action → credits: the next confirmed request of the action finds its price moved to these credits (a fixed
  // price from then on) and is answered price_changed, whatever it expected; then cleared.
  paid.priceChangeOnce = {};
  // prepare_scene: whether its schema names estimate_only (sessions opened from now on), the estimate, the code a
  // start fails with ("NO_BUDGET", "ALREADY_RUNNING", "NO_AGENT" for estimates and starts, or null), the scenes
  // started: "<storyboard>|<uid>" → credits, and every start that began a preparation: {storyboard_id, uid, op_id,
  // expected_cost, charged}. A start repeating the op_id of the scene's start answers started again and charges nothing.
  paid.prepareEstimateOnly = true;
  paid.prepareCredits = 30;
  paid.prepareFailure = null;
  paid.prepared = new Map();
  paid.prepareStarts = [];
  paid.prepareCalls = 0;
  // How a start repeating the op_id of the scene's start is answered: "started" (started again, nothing charged) or
  // "duplicate" (the error DUPLICATE, as a service answers an op_id it took before).
  paid.prepareRepeat = 'started';
  // Voicing a scene's narration take: the credits of a scene by its index (else `credits`), the index of a scene
  // the service names no price for (null: none), the confirmed voicing request that fails (1 the first since the
  // reset; null: none), every price asked for {scene_index, op_id} and every confirmed request {scene_index, op_id}.
  paid.voice = { credits: 12, sceneCredits: {}, unpricedScene: null, failingRequest: null };
  paid.voiceQuotes = [];
  paid.voiceRequests = [];
  // Requests no service could carry out (noteViolations).
  paid.violations = [];
}
resetPaid();

function text(value) {
  return { content: [{ type: 'text', text: JSON.stringify(value) }] };
}

function errorResult(code, detail) {
  return { content: [{ type: 'text', text: JSON.stringify({ error: code, detail }) }], isError: true };
}

function priceOf(action) {
  return paid.prices[action] ?? paid.defaultPrice;
}

// What a confirmed run of the action costs now (0 for an action priced only afterwards).
function chargeOf(action) {
  const price = priceOf(action);
  if (price.variable) return Number(price.admission);
  return price.credits === undefined ? 0 : Number(price.credits);
}

function isNarrationVoice(action, parameters) {
  return action === 'narration' && parameters !== null && typeof parameters === 'object' && parameters.action === 'voice';
}

function voiceCredits(sceneIndex) {
  const own = paid.voice.sceneCredits[String(sceneIndex)];
  return own === undefined ? paid.voice.credits : own;
}

// Voicing a scene's take: its price without confirm, else the run as a turn (or the failure the tests steer).
function narrationVoiceAnswer({ parameters, confirm, op_id, expected_cost, repeated }) {
  const sceneIndex = parameters.scene_index;
  if (confirm !== true) {
    paid.voiceQuotes.push({ scene_index: sceneIndex, op_id: op_id ?? null });
    const answer = { confirm_required: true, action: 'narration' };
    if (sceneIndex !== paid.voice.unpricedScene) {
      answer.variable_cost = false;
      answer.estimated_credits = voiceCredits(sceneIndex);
    }
    return { reply: text(answer) };
  }
  if (repeated) return {};
  paid.voiceRequests.push({ scene_index: sceneIndex, op_id: op_id ?? null });
  if (paid.voiceRequests.length === paid.voice.failingRequest) {
    return { reply: errorResult('VOICE_FAILED', 'The narrator could not voice this scene.') };
  }
  const charge = Number(voiceCredits(sceneIndex));
  // The figure the service named is the one it expects back, fraction and all.
  if (expected_cost !== undefined && expected_cost !== charge) {
    return { reply: text({ price_changed: true, estimated_credits: charge, detail: 'The price changed.' }) };
  }
  if (balanceCredits() < charge) return { reply: errorResult('INSUFFICIENT_CREDITS', 'Not enough credits.') };
  return { charge };
}

function quoteAnswer(action) {
  const price = priceOf(action);
  const answer = { confirm_required: true, action };
  switch (paid.quoteForm) {
    case 'noVariable':
      answer.estimated_credits = chargeOf(action);
      return answer;
    case 'negative':
      answer.variable_cost = false;
      answer.estimated_credits = -3;
      return answer;
    case 'withTurn':
      answer.turn_id = 'quoted';
      break;
    case 'nullTurn':
      answer.turn_id = null;
      break;
    case 'noConfirm':
      delete answer.confirm_required;
      break;
    default:
      break;
  }
  if (price.variable) {
    answer.variable_cost = true;
    answer.estimated_admission_credits = price.admission;
    if (price.typicalHigh !== undefined) answer.typical_high_credits = price.typicalHigh;
  } else if (price.credits !== undefined) {
    answer.variable_cost = false;
    answer.estimated_credits = price.credits;
  }
  return answer;
}

// The parameters the service takes for the batch and the export (storychat_action_schema): the generate type of a
// whole-film batch with its force flag, and whether the export leaves the narration out; both also take the film's
// storyboard_id, as every other paid action does.
const PAID_ACTION_SCHEMAS = {
  generate_all: {
    type: 'object',
    properties: {
      generate_type: { type: 'string', enum: ['images', 'audio', 'videos'] },
      force: { type: 'boolean' },
      storyboard_id: { type: 'string' },
    },
  },
  export_film: { type: 'object', properties: { without_narration: { type: 'boolean' }, storyboard_id: { type: 'string' } } },
  // Nine pencil panels of one scene, named by its index in the film.
  generate_scene_board: {
    type: 'object',
    properties: { scene_index: { type: 'integer', minimum: 0 }, storyboard_id: { type: 'string' } },
    required: ['scene_index'],
  },
  // The whole script written again: nothing to say beyond the thread's film.
  regenerate_script: { type: 'object', properties: { storyboard_id: { type: 'string' } } },
  // A copy of the thread's film with its script in another language.
  translate_project: { type: 'object', properties: { target_language: { type: 'string' }, storyboard_id: { type: 'string' } } },
  // One picture of the board: a proposal (or a card's suggestion), the image model, the picture it replaces.
  generate_reference: {
    type: 'object',
    properties: {
      suggestion: {
        type: 'object',
        properties: {
          name: { type: 'string' },
          prompt: { type: 'string' },
          asset_type: { type: 'string' },
          scene_indices: { type: 'array', items: { type: 'integer', minimum: 0 } },
        },
        required: ['name', 'prompt'],
      },
      image_provider: { type: 'string' },
      replace_url: { type: 'string' },
      storyboard_id: { type: 'string' },
    },
    required: ['suggestion'],
  },
};

// A scene's clip shot again at a higher resolution, and the clip's tools that make a new take from its address.
PAID_ACTION_SCHEMAS.remake_scene = {
  type: 'object',
  properties: { scene_index: { type: 'integer', minimum: 0 }, resolution: { type: 'string' }, storyboard_id: { type: 'string' } },
  required: ['scene_index', 'resolution'],
};
PAID_ACTION_SCHEMAS.advanced_scene = {
  type: 'object',
  properties: {
    scene_index: { type: 'integer', minimum: 0 },
    mode: { type: 'string', enum: ['extend_forward', 'extend_backward', 'transition'] },
    source_urls: { type: 'array', items: { type: 'string' } },
    duration: { type: 'number' },
    storyboard_id: { type: 'string' },
  },
  required: ['scene_index', 'mode', 'source_urls'],
};

// What a client sent that the service could never use: a clip tool's source that is no https address (a path on
// the person's machine, say).
function noteViolations(action, parameters) {
  if (action !== 'advanced_scene') return;
  const sources = parameters?.source_urls;
  if (!Array.isArray(sources) || sources.length === 0) {
    paid.violations.push({ action, problem: 'no source_urls' });
    return;
  }
  for (const source of sources) {
    if (typeof source !== 'string' || !source.startsWith('https://')) paid.violations.push({ action, problem: 'source not https', source });
  }
}

export function paidActionSchema(action) {
  return PAID_ACTION_SCHEMAS[action];
}

// The extra members of storychat_production_action's input schema.
export function productionSchemaExtras() {
  return paid.expectedCostInSchema ? { expected_cost: z.number().optional() } : {};
}

// A paid action's answer to storychat_production_action: {reply} to answer at once, {charge} to run it as a turn
// and then call recordPaidRun, {} for an action that is not paid (or a repeated op_id, which the caller answers).
export function paidProductionAnswer({ action, parameters, confirm, op_id, expected_cost, repeated }) {
  if (isNarrationVoice(action, parameters)) return narrationVoiceAnswer({ parameters, confirm, op_id, expected_cost, repeated });
  if (!PAID_ACTIONS.includes(action)) return {};
  noteViolations(action, parameters);
  if (confirm !== true) return { reply: text(quoteAnswer(action)) };
  if (repeated) return {};
  if (paid.nextConfirmReply !== null) {
    const reply = paid.nextConfirmReply;
    paid.nextConfirmReply = null;
    return { reply: text(reply) };
  }
  if (paid.priceChangeOnce[action] !== undefined) {
    const credits = paid.priceChangeOnce[action];
    delete paid.priceChangeOnce[action];
    paid.prices[action] = { credits };
    return { reply: text({ price_changed: true, estimated_credits: credits, detail: 'The price changed.' }) };
  }
  const charge = chargeOf(action);
  // The service only knows the price moved when the client says what it expects to pay: the figure it named, fraction
  // and all.
  if (expected_cost !== undefined && expected_cost !== charge) {
    return { reply: text({ price_changed: true, estimated_credits: charge, detail: 'The price changed.' }) };
  }
  if (balanceCredits() < charge) return { reply: errorResult('INSUFFICIENT_CREDITS', 'Not enough credits.') };
  return { charge };
}

// The seed prices an action as the service prices it for its account.
export function setPaidActionPrice(action, price) {
  paid.prices[action] = { ...price };
}

export function recordPaidRun(opID, action, credits, turn, parameters) {
  if (opID === undefined || paid.ledger.has(opID)) return;
  paid.ledger.set(opID, { action, parameters: parameters ?? null, credits, turn: String(turn), at: new Date().toISOString() });
  spendCredits(credits);
}

export function register(server, { state }) {
  if (!state.paidActionsResetHooked) {
    state.paidActionsResetHooked = true;
    state.onReset(resetPaid);
  }

  const schema = {
    storyboard_id: z.any().optional(),
    scene: z.any().optional(),
    confirm: z.boolean().optional(),
    expected_cost: z.number().optional(),
    op_id: z.string().optional(),
  };
  if (paid.prepareEstimateOnly) schema.estimate_only = z.boolean().optional();
  server.registerTool(
    'prepare_scene',
    { description: "Prepares a scene for shooting; estimate_only prices it without starting.", inputSchema: schema },
    async ({ storyboard_id, scene, estimate_only, confirm, expected_cost, op_id }) => {
      paid.prepareCalls += 1;
      const key = `${storyboard_id}|${scene?.uid}`;
      const credits = paid.prepareCredits;
      if (paid.prepareFailure === 'NO_AGENT') return errorResult('NO_AGENT', NO_AGENT_DETAIL);
      if (estimate_only === true) {
        const balance = balanceCredits();
        return text({
          estimate_only: true,
          estimate_credits: credits,
          breakdown: ['Director review', 3, { item: 'Shot plan', credits: credits - 10 }, { item: 'Continuity' },
            { credits: 10 }, null, []],
          share_of_balance_pct: balance > 0 ? Math.round((credits / balance) * 1000) / 10 : null,
          budget_remaining: String(balance),
        });
      }
      if (confirm !== true) return errorResult('CONFIRM_REQUIRED', 'Ask for an estimate first.');
      if (paid.prepareFailure === 'NO_BUDGET') return errorResult('NO_BUDGET', 'This key has no budget.');
      const earlier = paid.prepareStarts.find((start) => start.op_id !== undefined && start.op_id === op_id);
      if (earlier && `${earlier.storyboard_id}|${earlier.uid}` === key) {
        if (paid.prepareRepeat === 'duplicate') return errorResult('DUPLICATE', 'This op_id was already accepted.');
        return text({ started: true, duplicate: true, storyboard_id, scene: { uid: scene?.uid } });
      }
      if (paid.prepared.has(key) || paid.prepareFailure === 'ALREADY_RUNNING') {
        return errorResult('ALREADY_RUNNING', 'The scene is already being prepared.');
      }
      if (expected_cost !== credits) return text({ estimate_only: false, started: false, estimate_credits: credits });
      paid.prepared.set(key, credits);
      paid.prepareStarts.push({ storyboard_id, uid: scene?.uid, op_id, expected_cost, charged: credits });
      spendCredits(credits);
      notePreparationStep(storyboard_id, scene?.uid, {
        step: 'prepare_scene', at: new Date().toISOString(), text: 'Scene plan checked against the script and the cast; ready to shoot.',
        violations: [],
      });
      return text({ started: true, storyboard_id, scene: { uid: scene?.uid } });
    },
  );
}

// POST /__paid-actions (loopback only), each member optional: {"prices": {action: price}, "quoteForm": form,
// "expectedCostInSchema": bool, "nextConfirmReply": object|null, "priceChangeOnce": {action: credits},
// "prepareEstimateOnly": bool, "prepareCredits": n, "prepareRepeat": "started"|"duplicate", "prepareFailure": code|null, "voice": {credits, sceneCredits,
// unpricedScene, failingRequest}}. GET shows the ledger, the prepared scenes, the preparation starts, the voicing
// prices asked for and requests confirmed, and the balance.
export function paidActionRoutes() {
  return featureControlRoute('/__paid-actions', {
    show: () => ({
      ledger: Object.fromEntries(paid.ledger),
      prepared: Object.fromEntries(paid.prepared),
      prepareStarts: paid.prepareStarts,
      prepareCalls: paid.prepareCalls,
      voiceQuotes: paid.voiceQuotes,
      voiceRequests: paid.voiceRequests,
      violations: paid.violations,
      balance: balanceCredits(),
    }),
    apply: (body) => {
      if (body.prices !== undefined) {
        if (body.prices === null || typeof body.prices !== 'object') throw new SteeringRefusal('prices must be an object');
        Object.assign(paid.prices, body.prices);
      }
      const forms = ['service', 'noVariable', 'negative', 'withTurn', 'nullTurn', 'noConfirm'];
      if (body.quoteForm !== undefined) {
        if (!forms.includes(body.quoteForm)) throw new SteeringRefusal(`quoteForm must be one of ${forms.join(', ')}`);
        paid.quoteForm = body.quoteForm;
      }
      if (typeof body.expectedCostInSchema === 'boolean') paid.expectedCostInSchema = body.expectedCostInSchema;
      if (body.nextConfirmReply === null || (body.nextConfirmReply && typeof body.nextConfirmReply === 'object')) {
        paid.nextConfirmReply = body.nextConfirmReply;
      }
      if (body.priceChangeOnce !== undefined) {
        const changes = body.priceChangeOnce;
        if (changes === null || typeof changes !== 'object' || Array.isArray(changes)
          || !Object.values(changes).every((credits) => typeof credits === 'number' && Number.isFinite(credits) && credits >= 0)) {
          throw new SteeringRefusal('priceChangeOnce must map actions to credits');
        }
        Object.assign(paid.priceChangeOnce, changes);
      }
      if (typeof body.prepareEstimateOnly === 'boolean') paid.prepareEstimateOnly = body.prepareEstimateOnly;
      if (typeof body.prepareCredits === 'number') paid.prepareCredits = body.prepareCredits;
      if (body.prepareRepeat !== undefined) {
        if (!['started', 'duplicate'].includes(body.prepareRepeat)) throw new SteeringRefusal('prepareRepeat must be started or duplicate');
        paid.prepareRepeat = body.prepareRepeat;
      }
      if (body.voice !== undefined) {
        const voice = body.voice;
        const credits = (value) => typeof value === 'number' && Number.isFinite(value) && value >= 0;
        if (voice === null || typeof voice !== 'object' || Array.isArray(voice)
          || (voice.credits !== undefined && !credits(voice.credits))
          || (voice.sceneCredits !== undefined && (voice.sceneCredits === null || typeof voice.sceneCredits !== 'object'
            || !Object.values(voice.sceneCredits).every(credits)))
          || (voice.unpricedScene !== undefined && voice.unpricedScene !== null && !Number.isInteger(voice.unpricedScene))
          || (voice.failingRequest !== undefined && voice.failingRequest !== null
            && !(Number.isInteger(voice.failingRequest) && voice.failingRequest >= 1))) {
          throw new SteeringRefusal('voice takes credits, sceneCredits, unpricedScene and failingRequest');
        }
        Object.assign(paid.voice, voice);
      }
      if (body.prepareFailure === null || ['NO_BUDGET', 'ALREADY_RUNNING', 'NO_AGENT'].includes(body.prepareFailure)) {
        paid.prepareFailure = body.prepareFailure;
      }
    },
  });
}
