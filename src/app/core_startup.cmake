# quillstow_core sources of the start-up group
