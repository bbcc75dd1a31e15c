// The stand-in's in-memory state that tests steer: scenario knobs and the log of recorded requests.
// Everything here goes back to its defaults on /__reset, so tests never see each other's leftovers.

// Each knob: its default, a check of the value a test sends, and what it does. Later features add theirs with
// defineKnob() when their module loads; /__scenario refuses names that are not defined, so a typo fails loudly.
const knobDefinitions = new Map();

export function defineKnob(name, { defaultValue, check, description }) {
  if (knobDefinitions.has(name)) throw new Error(`knob ${name} defined twice`);
  if (!check(defaultValue)) throw new Error(`knob ${name}: default fails its own check`);
  knobDefinitions.set(name, { defaultValue, check, description });
}

export const isBoolean = (value) => typeof value === 'boolean';
export const isIntegerIn = (low, high) => (value) => Number.isInteger(value) && value >= low && value <= high;

defineKnob('requireAuth', {
  defaultValue: true,
  check: isBoolean,
  description: 'the MCP endpoint answers 401 unless the request carries "Authorization: Bearer <key>"',
});
defineKnob('jsonResponse', {
  defaultValue: false,
  check: isBoolean,
  description: 'sessions opened from now on reply with plain JSON instead of an event stream',
});
defineKnob('mcpDelayMs', {
  defaultValue: 0,
  check: isIntegerIn(0, 600000),
  description: 'wait this long before handling each MCP request',
});
defineKnob('mcpStatus', {
  defaultValue: 0,
  check: isIntegerIn(0, 599),
  description: 'when not 0, answer every MCP request with this HTTP status and a JSON body instead',
});

// The log keeps the newest entries only, so a long local run cannot grow the service without bound.
export const LOG_CAPACITY = 2000;

export class ServiceState {
  constructor() {
    this.resetListeners = [];
    this.answerDroppers = [];
    this.reset();
  }

  // A feature's lost-connection fault: `predicate(body)` (a POSTed JSON-RPC body) says whether that request is
  // carried out with its answer dropped (the connection closes before any byte of it). Kept across resets; the
  // predicate keeps its own counts.
  dropAnswersWhen(predicate) {
    this.answerDroppers.push(predicate);
  }

  dropsAnswer(body) {
    return this.answerDroppers.some((drops) => drops(body));
  }

  // Registers work to do on every reset (for example closing MCP sessions).
  onReset(listener) {
    this.resetListeners.push(listener);
  }

  reset() {
    this.knobs = Object.fromEntries([...knobDefinitions].map(([name, knob]) => [name, knob.defaultValue]));
    this.log = [];
    this.nextSequence = 1;
    this.droppedEntries = 0;
    for (const listener of this.resetListeners) listener();
  }

  // Applies a set of knob values all or nothing; returns the list of problems (empty when applied).
  applyScenario(values) {
    if (values === null || typeof values !== 'object' || Array.isArray(values)) return ['the scenario must be a JSON object'];
    const problems = [];
    for (const [name, value] of Object.entries(values)) {
      const knob = knobDefinitions.get(name);
      if (!knob) problems.push(`unknown knob "${name}"`);
      else if (!knob.check(value)) problems.push(`bad value for "${name}": ${JSON.stringify(value)}`);
    }
    if (problems.length === 0) Object.assign(this.knobs, values);
    return problems;
  }

  describeKnobs() {
    return Object.fromEntries(
      [...knobDefinitions].map(([name, knob]) => [
        name,
        { value: this.knobs[name], default: knob.defaultValue, description: knob.description },
      ]),
    );
  }

  record(entry) {
    const recorded = { sequence: this.nextSequence++, ...entry };
    this.log.push(recorded);
    if (this.log.length > LOG_CAPACITY) {
      this.log.shift();
      this.droppedEntries++;
    }
    return recorded;
  }
}
