// SPDX-License-Identifier: MIT
// The canvas is drawn at no more than two pixels per CSS pixel, and no more pixels in
// all than a full-HD screen has, then scaled up by the browser. A phone of three
// pixels per point would otherwise draw 2.25 times the pixels of one of two, for a
// picture few can tell apart, and draw it half as often. SDL sizes the canvas by this
// ratio and the page maps touches through the canvas's own size, so both follow it.
mergeInto(LibraryManager.library, {
  emscripten_get_device_pixel_ratio__proxy: 'sync',
  emscripten_get_device_pixel_ratio__sig: 'd',
  emscripten_get_device_pixel_ratio: function() {
    var device = (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1.0;
    var budget = 1920 * 1080;
    var ratio = Math.min(device, 2);
    var canvas = Module['canvas'];
    if (canvas) {
      var box = canvas.getBoundingClientRect();
      var area = box.width * box.height;
      if (area > 0) ratio = Math.min(ratio, Math.sqrt(budget / area));
    }
    // Never below one pixel per CSS pixel (or the device's own, when it has fewer).
    return Math.max(ratio, Math.min(device, 1));
  },
});
