// The service's web site as far as the client touches it. Later features add the configuration document here.
// POST /api/media_share/<id>/shared: the notice that a piece's page link was shared (no body, no credentials); it
// answers 204 for an id of 1 to 64 ASCII letters or digits, 404 otherwise. GET /storyboards/<id>: the film's page on
// the web (the address the configuration's project template names), 404 for a film the workspace does not have.
// The request log keeps what came.
import express from 'express';

import { configRouter } from './routes/config.mjs';
import { findFilm } from './tools/storyboard.mjs';

const escapeHTML = (text) => String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

export function siteRouter() {
  const router = express.Router();
  router.use(configRouter());
  router.get('/', (req, res) => {
    res.type('text/plain').send('Vemaris local stand-in\n');
  });
  router.post('/api/media_share/:id/shared', (req, res) => {
    res.status(/^[A-Za-z0-9]{1,64}$/.test(req.params.id) ? 204 : 404).end();
  });
  router.get('/storyboards/:id', (req, res) => {
    const film = findFilm(req.params.id);
    if (!film) return res.status(404).type('text/plain').send('No such film.\n');
    res.type('text/html').send(`<!doctype html><title>${escapeHTML(film.title)}</title><h1>${escapeHTML(film.title)}</h1>\n`);
  });
  router.get('/robots.txt', (req, res) => {
    res.type('text/plain').send('User-agent: *\nDisallow:\n');
  });
  return router;
}
