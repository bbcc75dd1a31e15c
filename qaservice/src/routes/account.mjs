// The provider account API of a managed provider: the browser sign-in's native authorization and code
// exchange, e-mail and password sign-in, the e-mail check, sign-up, the GraphQL password reset and MCP key
// provisioning, and an MCP endpoint at /account/mcp that accepts the keys provisioned here. Accounts, codes
// and keys live in memory and are forgotten on /__reset (the seeded account comes back).
//
// Behaviours that tests pick, without knobs:
//   GET  /native/authorize?state=<state JSON>[&mode=...][&...]
//        The state JSON carries "callback", "nonce" and "challenge". Query items of the authorization URL:
//        mode=exchange (default; redirect with code and state) | direct (token in the query) | fragment (token
//        in the fragment); error=<text> (redirect with error and state); stateEcho=echo|wrong|missing;
//        emptyCode=1; extraPath=<text> (appended to the callback path); exchange=ok|error|unknownError|html|
//        noToken (how /native/exchange answers this code).
//   POST /native/exchange  {"code","code_verifier","state"}: checks the verifier against the challenge and the
//        nonce; 200 {"token"}, 400 {"error"}, 400 {"detail"}, 500 HTML or 200 {} as the code says.
//   POST /api/login  {"email","password",...}: 200 {"user":{"token"}} for a right password; 200 {"error"} for a
//        wrong one; 200 {} for the password "say-nothing"; 401 for an unknown e-mail.
//   POST /api/check-email  {"email"}: {"exists"}; 422 {"error"} without "@"; 500 plain text for "crash@...".
//   POST /signup  six members: 201 {"token"}; 422 {"errors":[...]} for a short password; 409 with "errors" of
//        objects and "error" for a taken e-mail; 200 {} for "notoken@...".
//   POST /graphql  the reset mutation (by e-mail: known → success with message; "nomessage@" → success without
//        one; "refused@" → success false with a message; "errors@" → top-level errors; "broken@" → nothing
//        usable), or the key request (Authorization "Bearer <account token>", optional Cookie "session=<token>";
//        variables.shape: string (default) | number | pathErrors | topErrors | nothing).
import { createHash, randomBytes, timingSafeEqual } from 'node:crypto';

import express from 'express';

import { McpEndpoint } from '../mcp.mjs';

export const ACCOUNT_MCP_PATH = '/account/mcp';
export const SEEDED_EMAIL = 'person@example.com';
export const SEEDED_PASSWORD = 'correct horse 1';

function accountToken() {
  // Ten random bytes in base64 end in "==" and often hold "/" or "+": the cookie encoding must cope.
  return `tok/${randomBytes(10).toString('base64')}`;
}

function base64url(buffer) {
  return buffer.toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// Query text as browsers and most servers write it in redirects: spaces as %20, never "+".
function queryText(entries) {
  return entries.map(([name, value]) => `${encodeURIComponent(name)}=${encodeURIComponent(value)}`).join('&');
}

function jsonBody(req) {
  try {
    const value = JSON.parse(req.bodyText);
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? value : null;
  } catch {
    return null;
  }
}

function sameText(a, b) {
  const left = Buffer.from(String(a), 'utf8');
  const right = Buffer.from(String(b), 'utf8');
  return left.length === right.length && timingSafeEqual(left, right);
}

export function accountRoutes({ state }) {
  const accounts = new Map(); // e-mail -> { password, token }
  const tokens = new Map(); // account token -> e-mail
  const codes = new Map(); // one-time code -> { challenge, nonce, exchange }
  const keys = new Set(); // provisioned MCP keys

  function addAccount(email, password) {
    const token = accountToken();
    accounts.set(email, { password, token });
    tokens.set(token, email);
    return token;
  }
  function resetAccounts() {
    accounts.clear();
    tokens.clear();
    codes.clear();
    keys.clear();
    addAccount(SEEDED_EMAIL, SEEDED_PASSWORD);
  }
  resetAccounts();
  state.onReset(resetAccounts);

  const stateWithoutKey = Object.create(state, {
    knobs: { get: () => ({ ...state.knobs, requireAuth: false }) },
  });
  const mcp = new McpEndpoint({ state: stateWithoutKey, key: null });

  const router = express.Router();

  router.get('/native/authorize', (req, res) => {
    let payload;
    try {
      payload = JSON.parse(String(req.query.state ?? ''));
    } catch {
      res.status(400).json({ error: 'the state is not JSON' });
      return;
    }
    const { callback, nonce, challenge } = payload ?? {};
    if (typeof callback !== 'string' || typeof nonce !== 'string' || typeof challenge !== 'string') {
      res.status(400).json({ error: 'the state lacks callback, nonce or challenge' });
      return;
    }
    const target = new URL(callback);
    if (req.query.extraPath) target.pathname += String(req.query.extraPath);
    const items = [];
    const echo = String(req.query.stateEcho ?? 'echo');
    if (echo === 'echo') items.push(['state', nonce]);
    else if (echo === 'wrong') items.push(['state', `${nonce}x`]);
    const mode = String(req.query.mode ?? 'exchange');
    if (req.query.error) {
      items.push(['error', String(req.query.error)]);
    } else if (mode === 'exchange') {
      const code = req.query.emptyCode ? '' : base64url(randomBytes(16));
      if (code) codes.set(code, { challenge, nonce, exchange: String(req.query.exchange ?? 'ok') });
      items.push(['code', code]);
    } else {
      const token = accounts.get(SEEDED_EMAIL).token;
      if (mode === 'fragment') {
        target.search = queryText(items);
        target.hash = queryText([['token', token]]);
        res.redirect(302, target.href);
        return;
      }
      items.push(['token', token]);
    }
    target.search = queryText(items);
    res.redirect(302, target.href);
  });

  router.post('/native/exchange', (req, res) => {
    const body = jsonBody(req) ?? {};
    const entry = codes.get(String(body.code ?? ''));
    codes.delete(String(body.code ?? ''));
    if (!entry) {
      res.status(400).json({ error: 'Unknown or used code.' });
      return;
    }
    const proof = base64url(createHash('sha256').update(String(body.code_verifier ?? ''), 'utf8').digest());
    if (!sameText(proof, entry.challenge) || !sameText(String(body.state ?? ''), entry.nonce)) {
      res.status(400).json({ error: 'The proof key or state does not match.' });
      return;
    }
    switch (entry.exchange) {
      case 'error':
        res.status(400).json({ error: 'The code has expired.' });
        return;
      case 'unknownError':
        res.status(400).json({ detail: 'nothing under a known key' });
        return;
      case 'html':
        res.status(500).type('text/html').send('<!doctype html><title>Oops</title><p>Server error</p>');
        return;
      case 'noToken':
        res.status(200).json({ ok: true });
        return;
      default:
        res.status(200).json({ token: accounts.get(SEEDED_EMAIL).token });
    }
  });

  router.post('/api/login', (req, res) => {
    const body = jsonBody(req) ?? {};
    const account = accounts.get(String(body.email ?? ''));
    if (!account) {
      res.status(401).json({ error: 'No account for this e-mail.' });
      return;
    }
    if (body.password === 'say-nothing') {
      res.status(200).json({});
      return;
    }
    if (body.password !== account.password) {
      res.status(200).json({ status: 'failed', error: 'Incorrect email or password.' });
      return;
    }
    res.status(200).json({ user: { email: body.email, token: account.token } });
  });

  router.post('/api/check-email', (req, res) => {
    const email = String((jsonBody(req) ?? {}).email ?? '');
    if (email.startsWith('crash@')) {
      res.status(500).type('text/plain').send('Internal Server Error');
      return;
    }
    if (!email.includes('@')) {
      res.status(422).json({ error: 'That does not look like an e-mail address.' });
      return;
    }
    res.status(200).json({ exists: accounts.has(email) });
  });

  router.post('/signup', (req, res) => {
    const body = jsonBody(req) ?? {};
    const email = String(body.email ?? '');
    const password = String(body.password ?? '');
    if (email.startsWith('notoken@')) {
      res.status(200).json({ welcome: true });
      return;
    }
    if (accounts.has(email)) {
      res.status(409).json({ errors: [{ field: 'email', code: 'taken' }], error: 'This e-mail already has an account.' });
      return;
    }
    if (password.length < 8 || body.password_confirmation !== body.password) {
      res.status(422).json({ errors: ['Password is too short.', 'Use at least 8 characters.'] });
      return;
    }
    res.status(201).json({ token: addAccount(email, password) });
  });

  function passwordReset(req, res, variables) {
    const email = String(variables?.input?.email ?? '');
    const reply = (result) => res.status(200).json({ data: { requestPasswordReset: result } });
    if (email.startsWith('nomessage@')) reply({ success: true, message: null });
    else if (email.startsWith('refused@')) reply({ success: false, message: 'Too many reset requests.' });
    else if (email.startsWith('errors@')) res.status(200).json({ data: null, errors: [{ message: 'Reset is unavailable.' }] });
    else if (email.startsWith('broken@')) res.status(200).json({ data: { requestPasswordReset: null } });
    else reply({ success: true, message: `A reset link went to ${email}.` });
  }

  function provisionKey(req, res, variables) {
    const match = /^Bearer (.+)$/.exec(req.headers.authorization ?? '');
    const email = match ? tokens.get(match[1]) : undefined;
    if (!email) {
      res.status(401).json({ errors: [{ message: 'Not signed in.' }] });
      return;
    }
    const cookie = req.headers.cookie;
    if (cookie !== undefined) {
      const sent = /^session=(.*)$/.exec(cookie);
      if (!sent || decodeURIComponent(sent[1]) !== match[1]) {
        res.status(400).json({ errors: [{ message: 'The session cookie does not match.' }] });
        return;
      }
    }
    const shape = String(variables?.shape ?? 'string');
    if (shape === 'pathErrors') {
      res.status(200).json({ data: { createMcpKey: { rawKey: null, errors: ['Key limit reached.', 'Delete a key first.'] } } });
      return;
    }
    if (shape === 'topErrors') {
      res.status(200).json({ data: null, errors: [{ message: 'Keys are disabled.' }, { message: 'Second.' }] });
      return;
    }
    if (shape === 'nothing') {
      res.status(200).json({ data: { createMcpKey: {} } });
      return;
    }
    if (shape === 'number') {
      const key = 1000000 + Math.floor(Math.random() * 8000000);
      keys.add(String(key));
      res.status(200).json({ data: { createMcpKey: { rawKey: key } } });
      return;
    }
    const key = `vmk_${base64url(randomBytes(24))}`;
    keys.add(key);
    res.status(200).json({ data: { createMcpKey: { rawKey: key, name: variables?.name ?? null } } });
  }

  router.post('/graphql', (req, res) => {
    const body = jsonBody(req) ?? {};
    const query = String(body.query ?? '');
    if (query.includes('requestPasswordReset')) passwordReset(req, res, body.variables);
    else provisionKey(req, res, body.variables);
  });

  router.all(ACCOUNT_MCP_PATH, (req, res, next) => {
    const match = /^Bearer (.+)$/.exec(req.headers.authorization ?? '');
    if (!match || !keys.has(match[1])) {
      res.status(401).set('WWW-Authenticate', 'Bearer error="invalid_token"').json({ error: 'invalid_token' });
      return;
    }
    if (!['POST', 'GET', 'DELETE'].includes(req.method)) {
      res.status(405).set('Allow', 'GET, POST, DELETE').json({ error: 'method_not_allowed' });
      return;
    }
    mcp.handle(req, res).catch(next);
  });

  return router;
}
