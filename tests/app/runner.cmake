# tests of quillstow-run
