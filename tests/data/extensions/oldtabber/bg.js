// A background for browserAction; the test page does the rest.
