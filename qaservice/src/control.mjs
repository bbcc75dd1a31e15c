// The test-only control API, answered only to loopback peers: /__reset, /__scenario and /__log.
import express from 'express';

export function isLoopback(address) {
  return address === '127.0.0.1' || address === '::1' || address === '::ffff:127.0.0.1';
}

// A refusal of a steering request: answered 400 with its message as the error.
export class SteeringRefusal extends Error {}

// A feature's loopback-only steering route: GET answers show(), POST hands a JSON object body to apply(body), which
// may throw a SteeringRefusal (400) or return members to add to the {"ok": true} answer.
export function featureControlRoute(path, { show, apply }) {
  const router = express.Router();
  router.use(path, (req, res, next) => {
    if (!isLoopback(req.socket.remoteAddress)) {
      res.status(403).json({ error: 'forbidden' });
      return;
    }
    next();
  });
  router.get(path, (req, res) => res.json(show()));
  router.post(path, (req, res) => {
    let body;
    try {
      body = JSON.parse(req.bodyText || '{}');
    } catch {
      res.status(400).json({ error: 'bad_json' });
      return;
    }
    if (body === null || typeof body !== 'object' || Array.isArray(body)) {
      res.status(400).json({ error: 'bad_body' });
      return;
    }
    let extra;
    try {
      extra = apply(body);
    } catch (error) {
      if (!(error instanceof SteeringRefusal)) throw error;
      res.status(400).json({ error: error.message });
      return;
    }
    res.json({ ok: true, ...(extra ?? {}) });
  });
  return router;
}

export function controlRouter({ state, describe }) {
  const router = express.Router();

  router.use((req, res, next) => {
    if (!isLoopback(req.socket.remoteAddress)) {
      res.status(403).json({ error: 'forbidden', message: 'the control API answers loopback peers only' });
      return;
    }
    next();
  });

  // Back to defaults: knobs, log and every open MCP session.
  router.post('/__reset', (req, res) => {
    state.reset();
    res.json({ ok: true });
  });

  router.get('/__scenario', (req, res) => {
    res.json({ knobs: state.describeKnobs() });
  });

  // Sets the knobs named in the JSON body, all or none.
  router.post('/__scenario', (req, res) => {
    let values;
    try {
      values = JSON.parse(req.bodyText || '{}');
    } catch {
      res.status(400).json({ error: 'bad_json', problems: ['the body is not JSON'] });
      return;
    }
    const problems = state.applyScenario(values);
    if (problems.length > 0) {
      res.status(400).json({ error: 'bad_scenario', problems });
      return;
    }
    res.json({ ok: true, knobs: state.knobs });
  });

  // Recorded requests, oldest first. ?since=N gives only those after sequence N; ?path=P only those whose path
  // (without the query) is P.
  router.get('/__log', (req, res) => {
    const since = Number.parseInt(req.query.since ?? '0', 10) || 0;
    const path = typeof req.query.path === 'string' ? req.query.path : null;
    const entries = state.log.filter(
      (entry) => entry.sequence > since && (path === null || entry.path.split('?')[0] === path),
    );
    res.json({ entries, dropped: state.droppedEntries });
  });

  router.delete('/__log', (req, res) => {
    state.log = [];
    res.json({ ok: true });
  });

  router.get('/__info', (req, res) => {
    res.json(describe());
  });

  return router;
}
