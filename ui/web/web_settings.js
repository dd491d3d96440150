// SPDX-License-Identifier: MIT
// The page's settings in its own storage (localStorage), one item holding
// the whole text. A browser may keep no storage for the page at all (turned
// off, a private window of some browsers) or refuse a write (its quota
// full): each call says so to the C++ side, which tells the player once and
// plays on.

var TelaSettings = {
  $TelaSettings: {
    // The storage, or the exception that asking for it raised: the property
    // itself throws where the browser keeps none for the page.
    storage: function () {
      try {
        return { store: window.localStorage };
      } catch (e) {
        return { error: e };
      }
    },
    reason: function (e) {
      var name = e && e.name ? e.name : 'Error';
      if (name === 'QuotaExceededError' || name === 'NS_ERROR_DOM_QUOTA_REACHED') return 'the storage is full';
      if (name === 'SecurityError') return 'the browser keeps no storage for this page';
      return name + (e && e.message ? ': ' + e.message : '');
    },
    // Writes `text` where the C++ side reads it back (tela_settings_text).
    answer: function (text) {
      TelaSettings.text = text;
      return lengthBytesUTF8(text);
    },
    text: '',
  },

  // Reads the item `key`. Returns -1 where there is none, -2 where it could
  // not be read (tela_settings_text then holds why), or its length in UTF-8
  // bytes, which tela_settings_text copies out. Where the browser keeps no
  // storage for the page at all, nothing can have been kept: that is no
  // item, and the first change says that it cannot be saved, once.
  tela_settings_read: function (key, keyLength) {
    var found = TelaSettings.storage();
    if (found.error || !found.store) return -1;
    try {
      var text = found.store.getItem(UTF8ToString(key, keyLength));
      if (text === null) return -1;
      return TelaSettings.answer(text);
    } catch (e) {
      TelaSettings.answer(TelaSettings.reason(e));
      return -2;
    }
  },

  // Copies the last answer into `out`, which holds `size` bytes and its end.
  tela_settings_text: function (out, size) {
    stringToUTF8(TelaSettings.text, out, size);
    TelaSettings.text = '';
  },

  // Stores `text` as the item `key` in one step. Returns 1 when stored, or
  // 0 with why in tela_settings_text.
  tela_settings_write: function (key, keyLength, text, textLength) {
    var found = TelaSettings.storage();
    try {
      if (found.error) throw found.error;
      if (!found.store) throw new Error('the browser has no storage');
      found.store.setItem(UTF8ToString(key, keyLength), UTF8ToString(text, textLength));
      return 1;
    } catch (e) {
      TelaSettings.answer(TelaSettings.reason(e));
      return 0;
    }
  },
};

autoAddDeps(TelaSettings, '$TelaSettings');
mergeInto(LibraryManager.library, TelaSettings);
