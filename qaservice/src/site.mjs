// The service's web site as far as the client touches it. Later features add the configuration document here.
// POST /api/media_share/<id>/shared: the notice that a piece's page link was shared (no body, no credentials); it
// answers 204 for an id of 1 to 64 ASCII letters or digits, 404 otherwise. The request log keeps what came.
import express from 'express';

import { configRouter } from './routes/config.mjs';

export function siteRouter() {
  const router = express.Router();
  router.use(configRouter());
  router.get('/', (req, res) => {
    res.type('text/plain').send('Vemaris local stand-in\n');
  });
  router.post('/api/media_share/:id/shared', (req, res) => {
    res.status(/^[A-Za-z0-9]{1,64}$/.test(req.params.id) ? 204 : 404).end();
  });
  router.get('/robots.txt', (req, res) => {
    res.type('text/plain').send('User-agent: *\nDisallow:\n');
  });
  return router;
}
