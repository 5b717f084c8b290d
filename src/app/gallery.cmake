# quillstow-widget-gallery
