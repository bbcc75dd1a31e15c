// Builds the express application: recording, the control API, the MCP endpoint and the site routes.
import path from 'node:path';

import express from 'express';

import { controlRouter } from './control.mjs';
import { McpEndpoint } from './mcp.mjs';
import { seedRoutes } from './seed.mjs';
import { oauthRoutes } from './oauth/index.mjs';
import { bodyReader, requestRecorder } from './recorder.mjs';
import { accountRoutes } from './routes/account.mjs';
import { appcastRoutes } from './routes/appcast.mjs';
import { mediaRoutes } from './routes/media.mjs';
import { rawRouter } from './routes/raw.mjs';
import { siteRouter } from './site.mjs';
import { ServiceState } from './state.mjs';
import { storyboardRoutes } from './tools/storyboard.mjs';
import { storyboardEditingRoutes } from './tools/storyboardediting.mjs';
import { billingRoutes } from './tools/billing.mjs';
import { paidActionRoutes } from './tools/paidactions.mjs';
import { catalogueRoutes } from './tools/catalogue.mjs';
import { uploadRoutes, uploadSlotRoute } from './tools/mediaupload.mjs';
import { sceneWriteRoutes } from './tools/scenewrites.mjs';
import { studioFilmRoutes } from './routes/studiofilm.mjs';
import { sceneStartRoutes } from './tools/scenestarts.mjs';
import { generationRoutes } from './tools/generation.mjs';
import { musicRoutes } from './tools/music.mjs';
import { libraryRoutes } from './tools/library.mjs';
import { purchaseRoutes } from './tools/purchases.mjs';
import { cableRoutes } from './cable.mjs';
import { generalChatRoutes } from './tools/generalchat.mjs';
import { NOTES_INFO, NOTES_PATH, notesRoutes, registerNoteTools } from './notes.mjs';
import { POSTCARDS_INFO, POSTCARDS_PATH, postcardsRoutes, registerPostcardTools } from './postcards.mjs';
import { PICTURES_INFO, PICTURES_PATH, picturesRoutes, registerPictureTools } from './pictures.mjs';
import { storychatActionRoutes } from './tools/storychatactions.mjs';
import { storychatSessionRoutes } from './tools/storychatsession.mjs';
import { directorRunRoutes } from './tools/directorruns.mjs';
import { directorRoutes } from './tools/directors.mjs';
import { workspaceRoutes } from './tools/workspace.mjs';
import { productionRoutes } from './tools/production.mjs';
import { filmWorldRoutes } from './tools/filmworlds.mjs';

export const MCP_PATH = '/mcp';

export function createApp({ key, describe = () => ({}), stateDir = null }) {
  const state = new ServiceState();
  // Tools that hand out addresses of this service (upload slots) read its listeners from here.
  state.describe = describe;
  const mcp = new McpEndpoint({ state, key });
  // Another service a person may connect, for the chat models' service tools.
  const notesMcp = new McpEndpoint({ state, key, register: registerNoteTools, info: NOTES_INFO });
  // A connected service whose tools answer with pictures and sounds.
  const postcardsMcp = new McpEndpoint({ state, key, register: registerPostcardTools, info: POSTCARDS_INFO });
  // Another service that makes pictures, priced and confirmed in its own way.
  const picturesMcp = new McpEndpoint({ state, key, register: registerPictureTools, info: PICTURES_INFO });

  const app = express();
  app.disable('x-powered-by');

  app.use(requestRecorder(state));
  // Upload slots take their bodies as a stream, so they come before the body reader.
  app.use(uploadSlotRoute(state));
  app.use(bodyReader());
  app.use(controlRouter({ state, describe: () => ({ ...describe(), sessions: mcp.sessionCount }) }));
  app.all(MCP_PATH, (req, res, next) => {
    if (!['POST', 'GET', 'DELETE'].includes(req.method)) {
      res.status(405).set('Allow', 'GET, POST, DELETE').json({ error: 'method_not_allowed' });
      return;
    }
    mcp.handle(req, res).catch(next);
  });
  app.use(seedRoutes({ state }));
  app.use(mediaRoutes({ state, fixturesDir: stateDir ? path.join(stateDir, 'media') : null }));
  app.use(storyboardRoutes());
  app.use(storyboardEditingRoutes());
  app.use(workspaceRoutes());
  app.use(productionRoutes());
  app.use(filmWorldRoutes());
  app.use(billingRoutes());
  app.use(uploadRoutes());
  app.use(sceneStartRoutes());
  app.use(sceneWriteRoutes());
  app.use(studioFilmRoutes());
  app.use(generationRoutes({ state }));
  app.use(musicRoutes());
  app.use(libraryRoutes());
  app.use(storychatActionRoutes());
  app.use(paidActionRoutes());
  app.use(catalogueRoutes());
  app.use(storychatSessionRoutes());
  app.use(directorRoutes());
  app.use(purchaseRoutes());
  app.use(cableRoutes());
  app.use(generalChatRoutes());
  app.use(notesRoutes());
  app.all(NOTES_PATH, (req, res, next) => {
    if (!['POST', 'GET', 'DELETE'].includes(req.method)) {
      res.status(405).set('Allow', 'GET, POST, DELETE').json({ error: 'method_not_allowed' });
      return;
    }
    notesMcp.handle(req, res).catch(next);
  });
  app.use(postcardsRoutes());
  app.all(POSTCARDS_PATH, (req, res, next) => {
    if (!['POST', 'GET', 'DELETE'].includes(req.method)) {
      res.status(405).set('Allow', 'GET, POST, DELETE').json({ error: 'method_not_allowed' });
      return;
    }
    postcardsMcp.handle(req, res).catch(next);
  });
  app.use(picturesRoutes());
  app.all(PICTURES_PATH, (req, res, next) => {
    if (!['POST', 'GET', 'DELETE'].includes(req.method)) {
      res.status(405).set('Allow', 'GET, POST, DELETE').json({ error: 'method_not_allowed' });
      return;
    }
    picturesMcp.handle(req, res).catch(next);
  });
  app.use(directorRunRoutes());
  app.use(rawRouter());
  app.use(accountRoutes({ state }));
  app.use(oauthRoutes({ state, describe }));
  app.use(appcastRoutes({ state }));
  app.use(siteRouter());

  app.use((req, res) => {
    res.status(404).json({ error: 'not_found', path: req.path });
  });
  // eslint-disable-next-line no-unused-vars
  app.use((error, req, res, next) => {
    console.error('qaservice: request failed:', error);
    if (!res.headersSent) res.status(500).json({ error: 'internal', message: String(error?.message ?? error) });
    else res.end();
  });

  return { app, state, mcp };
}
