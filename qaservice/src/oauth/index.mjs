// OAuth for MCP servers on the stand-in: the SDK's authorization server (metadata, dynamic registration,
// PKCE-checked authorization and token endpoints) with our auto-approving provider, and an MCP endpoint at
// /mcp-oauth behind the SDK's requireBearerAuth. Knobs bend the metadata and the provider's answers into the
// shapes that real servers produce, so the client's discovery and failure paths meet them.
import express from 'express';

import { requireBearerAuth } from '@modelcontextprotocol/sdk/server/auth/middleware/bearerAuth.js';
import { createOAuthMetadata, mcpAuthRouter } from '@modelcontextprotocol/sdk/server/auth/router.js';

import { McpEndpoint } from '../mcp.mjs';
import { defineKnob, isBoolean, isIntegerIn } from '../state.mjs';
import { StandInOAuthProvider } from './provider.mjs';

export const OAUTH_MCP_PATH = '/mcp-oauth';
export const OAUTH_SCOPES = ['mcp:tools'];
const PRM_PATH = `/.well-known/oauth-protected-resource${OAUTH_MCP_PATH}`;
const PRM_ROOT_PATH = '/.well-known/oauth-protected-resource';
const PRM_CHALLENGE_ONLY_PATH = '/oauth-meta/resource';
const TENANT = '/tenant';

const isOneOf = (values) => (value) => values.includes(value);

defineKnob('oauthTokenLifetime', {
  defaultValue: 3600,
  check: isIntegerIn(1, 86400 * 365),
  description: 'expires_in of issued access tokens, in seconds',
});
defineKnob('oauthLifetimeAsText', { defaultValue: false, check: isBoolean, description: 'token replies write expires_in as a JSON string' });
defineKnob('oauthBlankTokenType', { defaultValue: false, check: isBoolean, description: 'token replies carry token_type "   "' });
defineKnob('oauthTokenNotJSON', { defaultValue: false, check: isBoolean, description: 'the token endpoint answers 200 with an HTML page' });
defineKnob('oauthRefreshRotation', { defaultValue: true, check: isBoolean, description: 'a refresh issues a new refresh token' });
defineKnob('oauthRefreshFails', { defaultValue: false, check: isBoolean, description: 'refresh grants end in invalid_grant (400)' });
defineKnob('oauthDeny', {
  defaultValue: 'no',
  check: isOneOf(['no', 'codeOnly', 'withDescription']),
  description: 'the authorization redirects with error=access_denied, with or without error_description',
});
defineKnob('oauthCallbackState', {
  defaultValue: 'echo',
  check: isOneOf(['echo', 'wrong', 'missing']),
  description: 'the state the authorization redirect carries back',
});
defineKnob('oauthEmptyCode', { defaultValue: false, check: isBoolean, description: 'the authorization redirect carries code=""' });
defineKnob('oauthClientMetadataDocument', {
  defaultValue: false,
  check: isBoolean,
  description: 'metadata says client_id_metadata_document_supported and https client ids are accepted',
});
defineKnob('oauthPKCE', {
  defaultValue: 'S256',
  check: isOneOf(['S256', 'lowercase', 'plainOnly', 'absent']),
  description: 'code_challenge_methods_supported of the server metadata',
});
defineKnob('oauthRegistration', {
  defaultValue: 'open',
  check: isOneOf(['open', 'none', 'status400', 'emptyClientId']),
  description: 'dynamic registration: offered, not advertised, refused with 400, or answering an empty client_id',
});
defineKnob('oauthForgeEarlyCallback', {
  defaultValue: false,
  check: isBoolean,
  description:
    'before answering a registration, another local program calls its first redirect URI with a made-up code and state',
});
defineKnob('oauthClientAuth', {
  defaultValue: 'asRegistered',
  check: isOneOf(['asRegistered', 'basicOnly']),
  description:
    'client authentication at the token endpoint: as the client registered, or only client_secret_basic (registration ' +
    'answers that method with a secret holding ":", "+", "/" and "="; id or secret in the body is refused)',
});
defineKnob('oauthIssuer', {
  defaultValue: 'match',
  check: isOneOf(['match', 'other']),
  description: 'the server metadata names its own address as issuer, or another one',
});
defineKnob('oauthResourceMetadata', {
  defaultValue: 'path',
  check: isOneOf(['path', 'root', 'challenge', 'none', 'null', 'missingServers', 'sameOriginRedirect', 'otherOriginRedirect']),
  description:
    'where the protected-resource metadata lies: at its path (named by the challenge), only at the root, only at an ' +
    'address the challenge names, nowhere, JSON null at the path, a document without authorization_servers, or ' +
    'only at another address that the path redirects to on the same origin, or on the plain http listener',
});
defineKnob('oauthResourceIdentifier', {
  defaultValue: 'endpoint',
  check: isOneOf(['endpoint', 'otherOrigin', 'siblingPath']),
  description:
    'the "resource" of the protected-resource metadata: the endpoint itself, an address on another origin, or a ' +
    'sibling path on this origin (/mcp, beside /mcp-oauth)',
});
defineKnob('oauthAskAfterInitialize', {
  defaultValue: 'no',
  check: isOneOf(['no', 'tokenless', 'always']),
  description:
    'initialize is answered without a token and the next requests without one get 401 with a Bearer challenge naming ' +
    'the scope and the resource metadata; "always" refuses them so even with a valid token',
});
defineKnob('oauthAuthorizationServers', {
  defaultValue: 'issuer',
  check: isOneOf(['issuer', 'firstInvalid', 'httpFirst', 'tenant']),
  description: 'authorization_servers: the issuer; a non-URL first; an http server first; the server under /tenant',
});

// The body reader ahead of every route has consumed the stream, so the SDK's own parsers skip; hand its
// handlers the parsed form or JSON body they expect.
function parsedBody(req) {
  const type = String(req.headers['content-type'] ?? '');
  if (type.startsWith('application/x-www-form-urlencoded')) return Object.fromEntries(new URLSearchParams(req.bodyText));
  if (type.startsWith('application/json')) {
    try {
      return JSON.parse(req.bodyText);
    } catch {
      return {};
    }
  }
  return {};
}

export function oauthRoutes({ state, describe }) {
  const provider = new StandInOAuthProvider({ state });
  // The MCP tools behind the bearer check: the same endpoint as /mcp, without the stand-in's key check.
  const stateWithoutKey = Object.create(state, {
    knobs: { get: () => ({ ...state.knobs, requireAuth: false }) },
  });
  const endpoint = new McpEndpoint({ state: stateWithoutKey, key: null });

  // The https base is known only once the listeners are up.
  let built = null;
  function setup() {
    const base = describe()?.httpsBase;
    if (!base) return null;
    if (built?.base === base) return built;
    const issuerUrl = new URL(`${base}/`);
    const resourceServerUrl = new URL(`${base}${OAUTH_MCP_PATH}`);
    const options = {
      provider,
      issuerUrl,
      resourceServerUrl,
      scopesSupported: OAUTH_SCOPES,
      resourceName: 'Vemaris stand-in (OAuth)',
      authorizationOptions: { rateLimit: false },
      tokenOptions: { rateLimit: false },
      clientRegistrationOptions: { rateLimit: false },
    };
    const bearer = (resourceMetadataUrl) =>
      requireBearerAuth({ verifier: provider, requiredScopes: OAUTH_SCOPES, resourceMetadataUrl, expectedResource: resourceServerUrl });
    built = {
      base,
      httpBase: describe().httpBase,
      issuerUrl,
      resourceServerUrl,
      router: mcpAuthRouter(options),
      metadata: createOAuthMetadata(options),
      bearerNamingPath: bearer(`${base}${PRM_PATH}`),
      bearerNamingOther: bearer(`${base}${PRM_CHALLENGE_ONLY_PATH}`),
      bearerNamingNothing: bearer(undefined),
    };
    return built;
  }

  function resourceMetadata(s, { complete }) {
    const knobs = state.knobs;
    const servers = {
      issuer: [s.issuerUrl.href],
      firstInvalid: ['not a url', s.issuerUrl.href],
      httpFirst: [`${s.httpBase}/`, s.issuerUrl.href],
      tenant: [`${s.base}${TENANT}`],
    }[knobs.oauthAuthorizationServers];
    const resource = {
      endpoint: s.resourceServerUrl.href,
      otherOrigin: 'https://resource.elsewhere.example/mcp-oauth',
      siblingPath: `${s.base}/mcp`,
    }[knobs.oauthResourceIdentifier];
    const document = { resource, authorization_servers: servers, scopes_supported: OAUTH_SCOPES };
    if (knobs.oauthResourceMetadata === 'missingServers' && !complete) delete document.authorization_servers;
    return document;
  }

  function serverMetadata(s, issuer) {
    const knobs = state.knobs;
    const document = { ...s.metadata, issuer };
    if (knobs.oauthIssuer === 'other') document.issuer = 'https://issuer.elsewhere.example/';
    if (knobs.oauthPKCE === 'lowercase') document.code_challenge_methods_supported = ['s256'];
    if (knobs.oauthPKCE === 'plainOnly') document.code_challenge_methods_supported = ['plain'];
    if (knobs.oauthPKCE === 'absent') delete document.code_challenge_methods_supported;
    if (knobs.oauthRegistration === 'none') delete document.registration_endpoint;
    if (knobs.oauthClientMetadataDocument) document.client_id_metadata_document_supported = true;
    return document;
  }

  const router = express.Router();

  router.use((req, res, next) => {
    const s = setup();
    // Without an https address (an app made without listeners) there is no OAuth: leave every route alone.
    if (!s) {
      next('router');
      return;
    }
    req.oauthSetup = s;
    if (req.method === 'POST' && ['/token', '/register', '/authorize'].includes(req.path)) req.body = parsedBody(req);
    next();
  });

  // Protected-resource metadata in the place (and shape) the knobs say; the SDK's own document by default.
  router.get([PRM_PATH, PRM_ROOT_PATH, PRM_CHALLENGE_ONLY_PATH], (req, res, next) => {
    const knobs = state.knobs;
    const mode = knobs.oauthResourceMetadata;
    if (mode === 'path' && knobs.oauthAuthorizationServers === 'issuer' && knobs.oauthResourceIdentifier === 'endpoint' &&
      req.path === PRM_PATH) {
      next();
      return;
    }
    const servedAt = {
      path: [PRM_PATH],
      root: [PRM_ROOT_PATH],
      challenge: [PRM_CHALLENGE_ONLY_PATH],
      none: [],
      null: [PRM_PATH, PRM_ROOT_PATH],
      missingServers: [PRM_PATH, PRM_ROOT_PATH],
      sameOriginRedirect: [PRM_CHALLENGE_ONLY_PATH],
      otherOriginRedirect: [],
    }[mode];
    if (req.path === PRM_PATH && mode === 'sameOriginRedirect') {
      res.redirect(302, PRM_CHALLENGE_ONLY_PATH);
      return;
    }
    if (req.path === PRM_PATH && mode === 'otherOriginRedirect') {
      res.redirect(302, `${req.oauthSetup.httpBase}${PRM_CHALLENGE_ONLY_PATH}`);
      return;
    }
    if (!servedAt.includes(req.path)) {
      res.status(404).json({ error: 'not_found' });
      return;
    }
    if (mode === 'null' && req.path === PRM_PATH) {
      res.type('application/json').send('null');
      return;
    }
    // In the two broken modes the root document is complete: the client must skip the broken one and find it.
    const complete = req.path === PRM_ROOT_PATH;
    res.json(resourceMetadata(req.oauthSetup, { complete }));
  });

  // Authorization-server metadata; the SDK's own document by default. Under /tenant only the third candidate,
  // an OpenID configuration, answers.
  const serverKnobsAtDefault = () => {
    const knobs = state.knobs;
    return knobs.oauthIssuer === 'match' && knobs.oauthPKCE === 'S256' && knobs.oauthRegistration !== 'none' &&
      !knobs.oauthClientMetadataDocument && knobs.oauthAuthorizationServers !== 'tenant';
  };
  router.get(`${TENANT}/.well-known/openid-configuration`, (req, res, next) => {
    if (state.knobs.oauthAuthorizationServers !== 'tenant') {
      next();
      return;
    }
    res.json(serverMetadata(req.oauthSetup, `${req.oauthSetup.base}${TENANT}`));
  });
  router.get(/^\/\.well-known\/oauth-authorization-server(\/.*)?$/, (req, res, next) => {
    if (state.knobs.oauthAuthorizationServers === 'tenant' || req.path !== '/.well-known/oauth-authorization-server') {
      res.status(404).json({ error: 'not_found' });
      return;
    }
    if (serverKnobsAtDefault()) {
      next();
      return;
    }
    res.json(serverMetadata(req.oauthSetup, req.oauthSetup.issuerUrl.href));
  });

  router.post('/register', async (req, res, next) => {
    const redirect = Array.isArray(req.body?.redirect_uris) ? req.body.redirect_uris[0] : undefined;
    if (state.knobs.oauthForgeEarlyCallback && typeof redirect === 'string' && redirect.startsWith('http://127.0.0.1:')) {
      // The client's loopback port is open while it registers: a forged callback gets there first.
      try {
        await fetch(`${redirect}?code=forged&state=forged`);
      } catch {
        // A receiver that closes at once is fine: the test looks at the sign-in's outcome.
      }
    }
    if (state.knobs.oauthClientAuth === 'basicOnly' && req.body && typeof req.body === 'object') {
      req.body.token_endpoint_auth_method = 'client_secret_basic';
    }
    const mode = state.knobs.oauthRegistration;
    if (mode === 'status400') {
      res.status(400).json({ error: 'invalid_client_metadata', error_description: 'Registration is closed.' });
      return;
    }
    if (mode === 'emptyClientId') {
      res.status(201).json({ client_id: '' });
      return;
    }
    next();
  });

  router.post('/token', (req, res, next) => {
    if (state.knobs.oauthClientAuth === 'basicOnly') {
      const refuse = (description) => res.status(401).json({ error: 'invalid_client', error_description: description });
      if (req.body.client_id !== undefined || req.body.client_secret !== undefined) {
        refuse('Client credentials must not be in the body');
        return;
      }
      const header = String(req.headers.authorization ?? '');
      const match = /^Basic ([A-Za-z0-9+/]+=*)$/.exec(header);
      const decoded = match ? Buffer.from(match[1], 'base64').toString('utf8') : '';
      const colon = decoded.indexOf(':');
      if (colon < 0) {
        refuse('HTTP Basic client authentication is required');
        return;
      }
      // RFC 6749 2.3.1: id and secret are form-encoded before they are joined.
      const formDecoded = (text) => decodeURIComponent(text.replace(/\+/g, ' '));
      try {
        req.body.client_id = formDecoded(decoded.slice(0, colon));
        req.body.client_secret = formDecoded(decoded.slice(colon + 1));
      } catch {
        refuse('Unreadable HTTP Basic credentials');
        return;
      }
    }
    if (state.knobs.oauthTokenNotJSON) {
      res.status(200).type('text/html').send('<html><body>Signed in!</body></html>');
      return;
    }
    next();
  });

  // Everything else the SDK's router answers: /authorize, /token, /register and its own metadata.
  router.use((req, res, next) => req.oauthSetup.router(req, res, next));

  // A server that asks for the sign-in only after the session is open.
  function asksAfterInitialize(req, res) {
    const mode = state.knobs.oauthAskAfterInitialize;
    if (mode === 'no') return false;
    let body;
    try {
      body = req.method === 'POST' ? JSON.parse(req.bodyText) : undefined;
    } catch {
      body = undefined;
    }
    // Only requests after the handshake are refused; the handshake, notifications and streams go on as they are.
    const asked = body !== undefined && body.id !== undefined && body.method !== 'initialize';
    if (!asked && !req.headers.authorization) {
      endpoint.handle(req, res).catch(() => res.destroy());
      return true;
    }
    if (!asked || (req.headers.authorization && mode !== 'always')) return false;
    const s = req.oauthSetup;
    const metadata = state.knobs.oauthResourceMetadata === 'challenge' ? PRM_CHALLENGE_ONLY_PATH : PRM_PATH;
    res
      .status(401)
      .set('WWW-Authenticate', `Bearer scope="${OAUTH_SCOPES.join(' ')}", resource_metadata="${s.base}${metadata}"`)
      .json({ error: 'invalid_token', error_description: 'Sign in to use the tools' });
    return true;
  }

  router.all(OAUTH_MCP_PATH, (req, res, next) => {
    if (asksAfterInitialize(req, res)) return;
    const s = req.oauthSetup;
    const bearer = {
      path: s.bearerNamingPath,
      null: s.bearerNamingPath,
      missingServers: s.bearerNamingPath,
      sameOriginRedirect: s.bearerNamingPath,
      otherOriginRedirect: s.bearerNamingPath,
      challenge: s.bearerNamingOther,
      root: s.bearerNamingNothing,
      none: s.bearerNamingNothing,
    }[state.knobs.oauthResourceMetadata];
    bearer(req, res, (error) => {
      if (error) {
        next(error);
        return;
      }
      if (!['POST', 'GET', 'DELETE'].includes(req.method)) {
        res.status(405).set('Allow', 'GET, POST, DELETE').json({ error: 'method_not_allowed' });
        return;
      }
      endpoint.handle(req, res).catch(next);
    });
  });

  // Test control: every access token ends now (the next MCP request gets 401); refresh tokens stay valid.
  router.post('/__oauth/revoke-access-tokens', (req, res) => {
    provider.revokeAccessTokens();
    res.json({ ok: true });
  });

  return router;
}
