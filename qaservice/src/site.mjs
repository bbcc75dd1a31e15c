// The service's web site as far as the client touches it. Later features add the configuration document here.
import express from 'express';

import { configRouter } from './routes/config.mjs';

export function siteRouter() {
  const router = express.Router();
  router.use(configRouter());
  router.get('/', (req, res) => {
    res.type('text/plain').send('Vemaris local stand-in\n');
  });
  router.get('/robots.txt', (req, res) => {
    res.type('text/plain').send('User-agent: *\nDisallow:\n');
  });
  return router;
}
